#pragma once

#include <string>

#include "model/Theme.h"

namespace vantrel {

/// The title screen's ten seconds as numbers: what the card shows at `t` seconds after it appeared.
/// Everything here is pure, so the card can be drawn, and checked, at any moment.
struct IntroTimeline {
  /// The card closes itself this long after it appeared.
  static constexpr double duration = 10;
  /// The black cover over the card fades away until then.
  static constexpr double fadeInEnd = 0.5;
  /// The card's content fades out from then until `duration`.
  static constexpr double fadeOutStart = 9.6;
  /// The segments of the progress bar.
  static constexpr int segments = 64;
  /// The drifting lines of the ground.
  static constexpr int scanLines = 12;

  /// "IN 10s" at the start, one less each second, "IN 00s" from `duration` on; never negative.
  static std::string countdownText(double t);
  /// How many segments are lit: 64 × t ÷ 10, all 64 from `duration` on (not always whole: segment
  /// i is lit when i is below it).
  static double litSegments(double t);
  /// The opacity of the cover over the card: full at 0, none from `fadeInEnd`.
  static double coverOpacity(double t);
  /// The opacity of the card's content: full until `fadeOutStart`, none from `duration`.
  static double contentOpacity(double t);
  /// The height of ground line `k` (0 to 11) in design units: the lines crowd near the horizon
  /// (489) and drift downwards, each crossing the ground in 1 ÷ 0.06 seconds.
  static double scanLineY(double t, int k);

  /// The colour `t` of the way from `a` to `b` on whole 8-bit levels: each channel's level is cut
  /// down to a whole number, where `blendColor` keeps the fraction.
  static Color stepBlend(Color a, Color b, double t);
};

}  // namespace vantrel

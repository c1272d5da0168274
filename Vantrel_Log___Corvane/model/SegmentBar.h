#pragma once

#include "model/Theme.h"

namespace vantrel {

/// The gauge tile's bar of 24 segments with gaps of 3 between them: segment i is lit as soon as
/// the fraction passes i / 24, so 0 lights none and 1 lights all.
struct SegmentBar {
  static constexpr int segments = 24;
  static constexpr double gap = 3;

  double fraction = 0;  ///< 0 to 1
  Color color;          ///< of a lit segment; an unlit one is `Theme::line`

  /// How many segments from the left are lit; none for a fraction that is not a number.
  int lit() const;

  /// Where segment `index` starts in a bar `width` wide, and how wide every segment is (at least
  /// 1, so a bar too narrow for its gaps still shows its segments, overlapping).
  static double segmentLeft(int index, double width);
  static double segmentWidth(double width);
};

}  // namespace vantrel

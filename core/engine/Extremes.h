#pragma once

#include <set>
#include <span>
#include <string>

#include "danger/DangerRule.h"
#include "settings/ChannelValues.h"

namespace vantrel {

class GaugeLag;

/// What the tiles show beside each value since min/max were last reset: the lowest and highest
/// value of every channel, the channels in danger now, and every channel that has been in danger
/// (the peak hold that keeps a tile flagged after its value has come back). The engine folds in
/// each poll's sample on the logger thread, a replay each row on the main thread. A plain value;
/// a new one is empty.
struct Extremes {
  using Keys = std::set<std::string, std::less<>>;

  /// Folds one sample in. Each finite value becomes its key's minimum when below it (or when the
  /// key has none) and its maximum when above it; values that are not finite change nothing.
  /// `dangerNow` becomes the keys of the rules that fire for `values` with `lag`
  /// (`DangerRule::fires`), one entry per key however many of its rules fire, and each is added to
  /// `dangerHeld`. Allocates only for a key seen for the first time or a change of `dangerNow`.
  void update(const ChannelValues& values, std::span<const DangerRule> rules, const GaugeLag* lag = nullptr);

  /// Empties all four.
  void reset();

  bool operator==(const Extremes&) const = default;

  ChannelValues min;  ///< the lowest finite value of each key
  ChannelValues max;  ///< the highest finite value of each key
  Keys dangerNow;     ///< keys of the rules firing on the latest values
  Keys dangerHeld;    ///< every key of `dangerNow` since the last reset; holds `dangerNow`
};

}  // namespace vantrel

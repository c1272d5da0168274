#pragma once

#include <vector>

#include "settings/ChannelValues.h"
#include "settings/Gears.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// Adds the computed channels to a poll's values once the ECU, wideband and oil-gauge values are
/// in: the calculated gear, and the channels defined by an expression over other channels. Made
/// at the start of a session with its gearing; used on the logger thread only.
struct Computer {
  /// Fills the computed channels of the standard table, in table order, each seeing the values
  /// written before it. "gear" is the calculated gear, set only when both "rpm" and "speed" are
  /// present. Every other channel is its expression over the values, set (replacing any value
  /// already there) only when the expression is valid, every input is present and the result is
  /// finite; otherwise the table is left as it was for that key. Never fails.
  void derive(ChannelValues& values) const;

  /// `derive` over another list of computed channels, with the same rules.
  void derive(ChannelValues& values, const std::vector<ComputedDef>& channels) const;

  Gears gears;  ///< the session's gearing
};

}  // namespace vantrel

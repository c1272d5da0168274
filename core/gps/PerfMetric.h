#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "gps/PerfRun.h"

namespace vantrel {

/// A figure of a run that the performance page shows and the bests file keeps.
struct PerfMetric {
  std::string_view key;  ///< the key of the figure's best
  std::string_view label;
  std::string_view units;
  bool lowerIsBetter;
  double PerfRun::*field;

  /// The figure of `run`.
  double read(const PerfRun& run) const { return run.*field; }

  /// The figure of `run`; not-a-number without a run.
  double value(const std::optional<PerfRun>& run) const { return run ? read(*run) : PerfRun::notANumber; }

  /// Every displayed figure, in display order.
  static std::span<const PerfMetric> all();
};

}  // namespace vantrel

#pragma once

#include <optional>
#include <string_view>

#include "settings/ChannelValues.h"

namespace vantrel {

/// How long the engine has been running without a break: the channel "run_s" of every sample,
/// which danger rules use to wait out a cold start (the oil-pressure rule waits 8 s). The live
/// session and every replay keep one each and feed it their samples in order.
struct EngineRunTime {
  /// The engine counts as running only while its speed is strictly above this (rpm).
  static constexpr double minRpm = 400;

  /// The channel key the run time is stored under.
  static constexpr std::string_view key = "run_s";

  /// The run time in seconds at `now` (the caller's time base) for an engine speed `rpm`: 0 and
  /// the run forgotten when the speed is missing, not a number or at most `minRpm`; 0 when a run
  /// starts now, or again when `now` is earlier than its start (a replay moved back); else the
  /// seconds since the run started.
  double update(std::optional<double> rpm, double now);

  /// `update` with the values' "rpm", its result stored under "run_s" (every sample carries one).
  double addTo(ChannelValues& values, double now);

  std::optional<double> since;  ///< when the current run started; none while the engine is stopped
};

}  // namespace vantrel

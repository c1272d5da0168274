#pragma once

#include <optional>

#include "link/DTC.h"

namespace vantrel {

/// Paces the background reads of the check-engine light and keeps the last good light status for
/// the lamp, so a single failed read does not blank it and a change of the light or of the
/// stored-code count can be noticed. Reads are never made under load, and at most one every
/// `interval`. A plain value with no lock of its own; a new one has no status, no last known
/// status, no last attempt and no misses.
struct CelWatch {
  /// The shortest time between two reads, in seconds of uptime.
  static constexpr double interval = 30.0;
  /// Above this throttle (percent) the light is not read.
  static constexpr double throttleLimit = 50.0;
  /// This many failed reads in a row clear `status`.
  static constexpr int missesToClear = 2;

  /// Whether a read is due: not when `throttle` is above `throttleLimit`, nor within `interval` of
  /// the last allowed read. Answering true records `now` (seconds of uptime) as that read.
  bool shouldPoll(std::optional<double> throttle, double now);

  /// Takes the result of a read: none, or a status that was not `read`, is a failed read. A good
  /// read becomes `status` and `lastKnown` and answers whether the light or the stored-code count
  /// differs from the last known status (the first good read, and a change of the incomplete
  /// monitors alone, are no change). The `missesToClear`th failed read in a row clears `status`;
  /// failed reads answer false.
  bool record(const std::optional<DTC::Status>& result);

  bool operator==(const CelWatch&) const = default;

  /// What the lamp shows; none until the first good read, and again after repeated failed reads.
  std::optional<DTC::Status> status;
  /// The last good status ever read; never cleared.
  std::optional<DTC::Status> lastKnown;
  /// When the last read was allowed, in seconds of uptime.
  std::optional<double> lastAttempt;
  /// Failed reads since the last good one.
  int misses = 0;
};

}  // namespace vantrel

#pragma once

#include <optional>
#include <string>

namespace vantrel {

/// One air/fuel reading as a session samples it: the meter's last figures, whether they are good
/// and fresh right now, and the sentence the user sees about the meter.
struct AFRReading {
  /// Air/fuel ratio of the last reading; none before the first.
  std::optional<double> afr;
  /// Lambda of the last reading; none before the first.
  std::optional<double> lambda;
  /// The last frame was a reading and it is fresh (how fresh is the source's rule).
  bool valid = false;
  /// "ok", "waiting for the meter", or the fault the meter reports.
  std::string status;
  /// The meter's display name.
  std::string name;

  bool operator==(const AFRReading&) const = default;
};

}  // namespace vantrel

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "meters/AFRReading.h"

namespace vantrel {

/// Where a session's air/fuel readings come from: a serial wideband meter or a CAN wideband.
/// Implementations are safe to call from any thread; the logging engine reads them every cycle.
class AFRSource {
 public:
  virtual ~AFRSource() = default;

  /// The current reading, taken at the moment of the call.
  virtual AFRReading reading() const = 0;

  /// The aux words (each 0..1023) of the last Innovate MTS packet while it is recent, for the oil
  /// gauge; none from every other source.
  virtual std::optional<std::vector<int>> mtsWords() const = 0;

  /// The meter and its port or bus, for the pull note and the status strip.
  virtual std::string description() const = 0;

  /// Stops reading and releases the port or bus. Never fails.
  virtual void stop() = 0;
};

}  // namespace vantrel

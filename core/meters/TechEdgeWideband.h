#pragma once

#include <cstdint>
#include <string>

#include "meters/SerialWideband.h"

namespace vantrel {

/// Tech Edge WBo2 frame 2.0: 28 bytes with a checksum, carrying the lambda word and the heater
/// and sensor states.
class TechEdgeWideband : public SerialWideband {
 public:
  explicit TechEdgeWideband(std::string port, UptimeClock clock = uptime);

  using SerialWideband::lambda;
  /// Lambda of the frame's 16-bit lambda word.
  static double lambda(std::uint16_t word);

 protected:
  ParseStep parse(ByteCursor& cursor) override;
};

}  // namespace vantrel

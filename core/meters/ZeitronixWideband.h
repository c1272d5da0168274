#pragma once

#include <string>

#include "meters/SerialWideband.h"

namespace vantrel {

/// Zeitronix serial packets of 14 bytes: three start bytes, then AFR x 10 and the gauge's other
/// figures, which the session does not use.
class ZeitronixWideband : public SerialWideband {
 public:
  explicit ZeitronixWideband(std::string port, UptimeClock clock = uptime);

 protected:
  ParseStep parse(ByteCursor& cursor) override;
};

}  // namespace vantrel

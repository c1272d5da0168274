#pragma once

#include <string>

#include "meters/SerialWideband.h"

namespace vantrel {

/// APSX D1 and D2: every byte is one reading, AFR x 10. With no framing at all, the kind is only
/// ever picked by name.
class APSXWideband : public SerialWideband {
 public:
  explicit APSXWideband(std::string port, UptimeClock clock = uptime);
  /// Carries `kind` for a key the table does not know (the factory's fallback).
  APSXWideband(const WidebandKind& kind, std::string port, UptimeClock clock = uptime);

 protected:
  ParseStep parse(ByteCursor& cursor) override;
};

}  // namespace vantrel

#pragma once

#include <string>

#include "meters/SerialWideband.h"

namespace vantrel {

/// PLX iMFD packets: a start byte, five-byte records of the chained sensor modules, a stop byte.
/// The wideband is the module at address 0.
class PLXWideband : public SerialWideband {
 public:
  /// A chain longer than this is no chain: the packet is dropped.
  static constexpr int maxRecords = 32;

  explicit PLXWideband(std::string port, UptimeClock clock = uptime);

 protected:
  ParseStep parse(ByteCursor& cursor) override;
};

}  // namespace vantrel

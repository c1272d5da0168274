#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "meters/SerialWideband.h"

namespace vantrel {

/// Ecotrons ALM controllers over RS-232: they answer a data request with a framed reply and
/// otherwise stay quiet. The request goes out at the first tick and again only after the meter
/// has been silent for a second and the last request is at least 2 s old.
class EcotronsWideband : public SerialWideband {
 public:
  /// The data request: header 80 8F EA, length 03, data 9C 0D 00, checksum A5.
  static constexpr std::array<std::uint8_t, 8> request = {0x80, 0x8F, 0xEA, 0x03, 0x9C, 0x0D, 0x00, 0xA5};
  /// The least time between two requests, in seconds.
  static constexpr double askInterval = 2.0;

  explicit EcotronsWideband(std::string port, UptimeClock clock = uptime);

  /// Uptime seconds of the last request; minus infinity before the first.
  double askedAt() const { return askedAt_; }
  /// The next tick sends the request.
  bool wantAsk() const { return wantAsk_; }

  std::optional<std::vector<std::uint8_t>> pollRequest(double now) override;

 protected:
  ParseStep parse(ByteCursor& cursor) override;
  void onSilence() override;

 private:
  void readData(std::span<const std::uint8_t> data);

  double askedAt_;
  bool wantAsk_ = true;
};

}  // namespace vantrel

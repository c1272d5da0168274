/*
 * Converts between an engine speed and the eight data bytes of its CAN frame, holding no state.
 */
#include "meters/ListenDecode.h"

#include <algorithm>

namespace vantrel::ListenDecode {
namespace {

constexpr std::uint8_t speedHighBits = 0x3F;
constexpr std::uint8_t closedThrottleBit = 0x40;

}  // namespace

std::optional<int> engineSpeed(std::span<const std::uint8_t> data) {
  if (data.size() < 8) return std::nullopt;
  // The mask drops the closed-throttle bit that shares byte 3: 0x4B there and 0xB8 in byte 2 give
  // 11 * 256 + 184 = 3000.
  const int rpm = (data[3] & speedHighBits) * 256 + data[2];
  if (rpm > maxRpm) return std::nullopt;
  return rpm;
}

std::array<std::uint8_t, 8> encodeFrame(int rpm, int accelerator, int counter) {
  // Speeds of 9001 to 16383 fit the 14-bit field and are encoded, but `engineSpeed` rejects them.
  rpm = std::clamp(rpm, 0, 0x3FFF);
  accelerator = std::clamp(accelerator, 0, 255);
  const bool closedThrottle = accelerator == 0;
  return {
      static_cast<std::uint8_t>(accelerator),
      static_cast<std::uint8_t>(static_cast<unsigned>(counter) & 0x0F),
      static_cast<std::uint8_t>(rpm & 0xFF),
      static_cast<std::uint8_t>(((rpm >> 8) & speedHighBits) | (closedThrottle ? closedThrottleBit : 0)),
      0,
      0,
      0x0F,
      static_cast<std::uint8_t>(closedThrottle ? 0x81 : 0x01),
  };
}

}  // namespace vantrel::ListenDecode

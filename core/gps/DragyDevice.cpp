/*
 * Sorts advertised names into GPS meters and OBD adapters, and works out the handshake answer from
 * the first two challenge bytes; the functions share no state.
 */
#include "gps/DragyDevice.h"

#include <string>

#include "platform/LogText.h"

namespace vantrel::DragyDevice {

using LogText::asciiUppercased;

bool isOBDName(std::optional<std::string_view> name) {
  return name && asciiUppercased(*name).starts_with("DRGOBD");
}

bool isMeterName(std::optional<std::string_view> name) {
  // The OBD test has to come first, because "DRGOBD" also begins with "DRG" and would pass below:
  // "drgobd-1" is refused here, while "drg70" goes on and is accepted.
  if (!name || isOBDName(name)) return false;
  const std::string upper = asciiUppercased(*name);
  return upper.starts_with("DRG") || upper.find("DRAGY") != std::string::npos;
}

std::optional<std::vector<std::uint8_t>> answer(std::span<const std::uint8_t> challenge) {
  if (challenge.size() < 2) return std::nullopt;
  // A 32-bit FNV-1a digest of the two challenge bytes, little-endian.
  std::uint32_t digest = 2166136261u;
  for (const std::uint8_t byte : challenge.first(2)) {
    digest ^= byte;
    digest *= 16777619u;
  }
  return std::vector<std::uint8_t>{static_cast<std::uint8_t>(digest), static_cast<std::uint8_t>(digest >> 8),
                                   static_cast<std::uint8_t>(digest >> 16), static_cast<std::uint8_t>(digest >> 24)};
}

}  // namespace vantrel::DragyDevice

/*
 * Supplies the mode 09 request messages and decodes their replies to text. The PID given to
 * `parseMode09` must be the one requested: it both rejects a reply to another request and selects
 * the decoding.
 */
#include "definitions/RomFingerprint.h"

#include <algorithm>

namespace vantrel {

const std::vector<std::uint8_t>& RomFingerprint::calibrationIDRequest() {
  static const std::vector<std::uint8_t> request = {0x09, calibrationIDPID};
  return request;
}

const std::vector<std::uint8_t>& RomFingerprint::cvnRequest() {
  static const std::vector<std::uint8_t> request = {0x09, cvnPID};
  return request;
}

std::optional<std::string> RomFingerprint::parseMode09(std::span<const std::uint8_t> reply, std::uint8_t pid) {
  if (reply.size() < 4 || reply[0] != mode09Reply || reply[1] != pid) return std::nullopt;
  // The size check above guarantees the three header bytes skipped here and at least one data
  // byte.
  const auto data = reply.subspan(3);
  if (pid == cvnPID) {
    if (data.size() < 4) return std::nullopt;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string cvn;
    for (const std::uint8_t byte : data.first(4)) {
      cvn += digits[byte >> 4];
      cvn += digits[byte & 0x0F];
    }
    return cvn;
  }
  std::string text;
  for (const std::uint8_t byte : data.first(std::min<std::size_t>(data.size(), 16))) {
    // Unprintable bytes are skipped rather than ending the text, so zero padding on either side
    // disappears.
    if (byte >= 0x20 && byte <= 0x7E) text += static_cast<char>(byte);
  }
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace vantrel

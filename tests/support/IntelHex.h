#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantrel::test {

/// One Intel HEX record line, ended by CR LF: ":", then the data length, the 16-bit offset, the
/// type, the data and the checksum (the two's complement of the byte sum), each byte as two
/// upper-case hexadecimal digits. Header-only, so the benchmarks can use it too.
inline std::string intelHexRecord(int type, unsigned offset, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(offset >> 8),
                                     static_cast<std::uint8_t>(offset & 0xFF), static_cast<std::uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (const auto byte : bytes) sum += byte;
  bytes.push_back(static_cast<std::uint8_t>(-sum & 0xFF));
  std::string line = ":";
  char digits[3];
  for (const auto byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    line += digits;
  }
  return line + "\r\n";
}

}  // namespace vantrel::test

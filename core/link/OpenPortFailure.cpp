// The cable protocol's error values with their texts, and the small byte helpers of its texts.

#include <algorithm>
#include <string>

#include "link/OpenPort.h"

namespace vantrel {

// The code is 0 because no error number came back. `request` also ends here when the ECU stays
// silent, passing the first request bytes as `what`.
OpenPort::Failure OpenPort::Failure::timeout(const std::string& what) {
  return Failure(Kind::timeout, what, 0, "Openport did not answer `" + what + "`");
}

OpenPort::Failure OpenPort::Failure::device(const std::string& command, int code) {
  return Failure(Kind::device, command, code,
                 "Openport refused `" + command + "`: J2534 error " + std::to_string(code) + " (" +
                     j2534ErrorName(code) + ")");
}

OpenPort::Failure OpenPort::Failure::protocolError(const std::string& text) {
  return Failure(Kind::protocolError, text, 0, "Openport protocol: " + text);
}

// A code without a case still gets a text: 2 gives "code 2", so `device` reports "J2534 error 2
// (code 2)".
std::string OpenPort::j2534ErrorName(int code) {
  switch (code) {
    case 1:
      return "not supported";
    case 3:
      return "invalid protocol";
    case 7:
      return "failed";
    case 8:
      return "device not connected";
    case 9:
      return "timeout — no other node acknowledged; is the ignition on?";
    case 10:
      return "invalid message";
    case 20:
      return "channel in use";
    default:
      return "code " + std::to_string(code);
  }
}

std::string OpenPort::hex(std::span<const std::uint8_t> bytes) { return spacedHex(bytes); }

// The count is clamped because `first` must not be asked for more bytes than the span holds; a
// two-byte request is shown whole.
std::string OpenPort::hexPrefix(std::span<const std::uint8_t> bytes, std::size_t count) {
  return spacedHex(bytes.first(std::min(count, bytes.size())));
}

// Each cast keeps the low 8 bits of its shift, so 0x7E0 becomes 00 00 07 E0.
std::array<std::uint8_t, 4> OpenPort::bigEndian32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The caller must supply at least four bytes, as no length is checked. Widening before the shift
// keeps a first byte of 0x80 or more out of a signed int's sign bit.
std::uint32_t OpenPort::fromBigEndian32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace vantrel

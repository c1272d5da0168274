/*
 * Builds address read requests and extracts the ECU id from an init reply, working on bytes in
 * memory without sending anything itself.
 */
#include "link/SSM2.h"

#include "link/OpenPort.h"
#include "platform/Error.h"
#include "settings/ParamDef.h"

namespace vantrel::SSM2 {

Bytes readRequest(std::span<const std::uint32_t> addresses) {
  Bytes request;
  // The exact final size: three addresses need 2 + 9 = 11 bytes.
  request.reserve(2 + 3 * addresses.size());
  request.push_back(readCommand);
  request.push_back(0x00);
  for (const std::uint32_t address : addresses) {
    if (address > maxAddress) {
      throw Error("SSM2 cannot read address " + addressText(address) + ": a read request carries addresses of " +
                  "at most 24 bits (up to 0xFFFFFF)");
    }
    request.push_back(static_cast<std::uint8_t>(address >> 16));
    request.push_back(static_cast<std::uint8_t>(address >> 8));
    request.push_back(static_cast<std::uint8_t>(address));
  }
  return request;
}

std::string Identity::ecuID() const {
  constexpr std::size_t first = 4;
  constexpr std::size_t length = 5;
  // Checked first because `subspan` needs all nine bytes to be there.
  if (raw.size() < first + length) return "?";
  std::string id = OpenPort::hex(std::span(raw).subspan(first, length));
  // The hex text separates bytes with spaces, so "A6 2A 90 40 97" becomes "A62A904097".
  std::erase(id, ' ');
  return id;
}

}  // namespace vantrel::SSM2

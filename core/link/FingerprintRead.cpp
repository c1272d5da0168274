/*
 * Fills the fingerprint through two blocking requests made one after the other on the same cable,
 * both through one lambda that turns a thrown exception into an empty field.
 */
#include "link/FingerprintRead.h"

#include <exception>
#include <optional>
#include <vector>

#include "link/OpenPort.h"

namespace vantrel {

RomFingerprint readFingerprint(OpenPort& port, std::string ecuID, double timeout) {
  auto ask = [&](const std::vector<std::uint8_t>& request, std::uint8_t pid) -> std::optional<std::string> {
    try {
      return RomFingerprint::parseMode09(
          port.request(request, RomFingerprint::ecuCANID, RomFingerprint::mode09Reply, std::nullopt, timeout), pid);
    } catch (const std::exception&) {
      return std::nullopt;  // no answer, a refusal or a broken link: the field stays empty
    }
  };
  RomFingerprint fingerprint{std::move(ecuID)};
  // If the link has already ended, both asks fail at once and the result carries only ecuID.
  fingerprint.calID = ask(RomFingerprint::calibrationIDRequest(), RomFingerprint::calibrationIDPID);
  fingerprint.cvn = ask(RomFingerprint::cvnRequest(), RomFingerprint::cvnPID);
  return fingerprint;
}

}  // namespace vantrel

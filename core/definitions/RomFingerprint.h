#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

/// What names the program inside the car's ECU: the SSM2 ECU id, and the calibration id and
/// calibration verification number (CVN) that the ECU reports over OBD-II mode 09. The
/// calibration id selects calibration profiles and atlas entries in the per-connection pick.
struct RomFingerprint {
  std::string ecuID;                 ///< the SSM2 ECU id
  std::optional<std::string> calID;  ///< the calibration id, when the ECU reported one
  std::optional<std::string> cvn;    ///< eight upper-case hexadecimal digits, when reported

  bool operator==(const RomFingerprint&) const = default;

  /// The mode 09 PIDs read: the calibration id and the CVN.
  static constexpr std::uint8_t calibrationIDPID = 0x04;
  static constexpr std::uint8_t cvnPID = 0x06;
  /// The first byte of a positive mode 09 reply.
  static constexpr std::uint8_t mode09Reply = 0x49;
  /// The ECU's CAN id for requests.
  static constexpr std::uint32_t ecuCANID = 0x7E0;

  /// The two requests, sent as ISO 15765 messages to the ECU's CAN id 0x7E0: 09 04 and 09 06.
  static const std::vector<std::uint8_t>& calibrationIDRequest();
  static const std::vector<std::uint8_t>& cvnRequest();

  /// The value of a mode 09 reply (49, the PID, the item count, then data) for `pid`; none unless
  /// the reply has at least 4 bytes, begins 49 and names `pid`. PID 6: the first 4 data bytes as
  /// eight upper-case hexadecimal digits (none with fewer). Any other PID, the calibration id: the
  /// printable ASCII bytes (0x20 to 0x7E) of the first 16 data bytes, trimmed of blanks; none when
  /// nothing is left.
  static std::optional<std::string> parseMode09(std::span<const std::uint8_t> reply, std::uint8_t pid);
};

}  // namespace vantrel

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// One frame layout in which a wideband controller broadcasts its reading on a CAN bus: the
/// setting value that picks it, what the user sees of it, its usual bit rate and frame identifier.
/// The texts are views of the constant table below.
struct CANFormat {
  /// The lower-case value of the CAN format setting.
  std::string_view key;
  /// The short display name.
  std::string_view name;
  /// The meters that send this layout.
  std::string_view meters;
  /// The layout's usual bit rate in kbit/s; for the user only, since the reader finds the rate by
  /// listening.
  int kbps = 0;
  /// The default frame identifier.
  std::uint32_t id = 0;
  /// The identifier is 29-bit.
  bool extended = false;

  bool operator==(const CANFormat&) const = default;

  /// The ten layouts in the order the settings and the DIAG panel list them.
  static const std::array<CANFormat, 10> all;

  /// The ten keys in table order.
  static const std::vector<std::string>& keys();

  /// The ten keys joined by ", ".
  static const std::string& keyList();

  /// The layout whose key is the text without white space at its ends, in lower case; none for no
  /// text, "auto" and anything else outside the table.
  static std::optional<CANFormat> forKey(std::optional<std::string_view> text);

  /// The layout that a heard identifier announces; none for an identifier no layout uses.
  static std::optional<CANFormat> forHeard(std::uint32_t id, bool extended);
};

inline constexpr std::array<CANFormat, 10> CANFormat::all{{
    {"aem", "AEMnet", "AEM X-Series (30-0300, 30-0310, 30-0334...); Ballenger AFR500v3CAN in its AEMnet preset",
     500, 0x180, true},
    {"haltech", "Haltech", "Haltech WB1 (0x2B1) / WB2 (0x2B0); 14Point7 Spartan 3 in Haltech mode", 1000, 0x2B1,
     false},
    {"ecumaster", "ECUMaster", "ECUMaster Lambda to CAN", 1000, 0x664, false},
    {"spartan", "Spartan 3", "14Point7 Spartan 3 / 3 Lite / 3 ADV (default format)", 500, 0x400, false},
    {"link", "Link", "Link CAN-Lambda; Spartan 3 and ECUMaster in Link mode (data at base id 950 + 50)", 1000,
     0x3E8, false},
    {"motec", "MoTeC", "MoTeC LTC / LTCD / LTC-NTK; Ballenger AFR500v3CAN in its MoTeC preset", 1000, 0x460,
     false},
    {"ecotrons", "Ecotrons", "Ecotrons ALM-CAN / ALM-CAN-II", 250, 0x0CFF0001, true},
    {"zeitronix", "Zt-3 CAN", "Zeitronix Zt-3 CAN", 500, 0x05A, false},
    {"bosch", "Bosch LT4", "Bosch Motorsport Lambdatronic LT4 / LT4 ADV (sensor 1)", 1000, 0x770, false},
    {"rusefi", "rusEFI", "rusEFI wideband (first unit)", 500, 0x190, false},
}};

}  // namespace vantrel

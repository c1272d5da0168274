/*
 * Sorts channel keys into danger kinds by prefix, and gives a kind its name, colour and raw
 * number. `forKey` settles the exact key "rpm" first and then walks `table` from the top, so row
 * order decides when prefixes of two rows fit one key. The way back from a raw number goes through
 * `allDangerKinds`, whose order must therefore match the enum's. Nothing here changes after
 * compile time.
 */
#include "danger/DangerKind.h"

#include <cstddef>

#include "platform/LogText.h"

namespace vantrel::DangerKinds {
namespace {

constexpr std::string_view knockPrefixes[] = {"fbk", "fb_knock", "fkl", "fine_knock", "knock", "dam"};
constexpr std::string_view fuelPrefixes[] = {"afr", "af_", "lambda", "fuel", "inj", "ethanol", "o2_", "stft", "ltft"};
constexpr std::string_view airTempPrefixes[] = {"intake_temp", "ambient_temp", "air_temp", "iat"};
constexpr std::string_view boostPrefixes[] = {"boost", "map", "wgdc"};
constexpr std::string_view coolantPrefixes[] = {"coolant", "ect"};
constexpr std::string_view oilTempPrefixes[] = {"oil_temp", "oil_t"};
constexpr std::string_view oilPsiPrefixes[] = {"oil"};

// The rows can't be put in enum order: there oilPsi stands before oilTemp, and the bare "oil"
// would then take "oil_temp" as well.
constexpr Prefixes table[] = {
    {DangerKind::knock, knockPrefixes},     {DangerKind::fuel, fuelPrefixes},
    {DangerKind::airTemp, airTempPrefixes}, {DangerKind::boost, boostPrefixes},
    {DangerKind::coolant, coolantPrefixes}, {DangerKind::oilTemp, oilTempPrefixes},
    {DangerKind::oilPsi, oilPsiPrefixes},
};

}  // namespace

std::span<const Prefixes> prefixTable() { return table; }

DangerKind forKey(std::string_view key) {
  // The length test turns the prefix match into a whole match: "RPM" is revs, while "rpm_ext" runs
  // through the table and ends as other.
  if (key.size() == 3 && LogText::startsWithIgnoringCase(key, "rpm")) return DangerKind::revs;
  for (const Prefixes& row : table) {
    for (const std::string_view prefix : row.prefixes) {
      if (LogText::startsWithIgnoringCase(key, prefix)) return row.kind;
    }
  }
  return DangerKind::other;
}

std::string_view label(DangerKind kind) {
  switch (kind) {
    case DangerKind::knock: return "KNOCK";
    case DangerKind::fuel: return "FUEL";
    case DangerKind::airTemp: return "AIR TEMP";
    case DangerKind::boost: return "BOOST";
    case DangerKind::coolant: return "COOLANT";
    case DangerKind::oilPsi: return "OIL PSI";
    case DangerKind::oilTemp: return "OIL TEMP";
    case DangerKind::revs: return "REVS";
    case DangerKind::other: return "OTHER";
  }
  return {};
}

std::uint32_t color(DangerKind kind) {
  switch (kind) {
    case DangerKind::knock: return 0xFF625D;
    case DangerKind::fuel: return 0xFF9F2E;
    case DangerKind::airTemp: return 0x4ADE80;
    case DangerKind::boost: return 0xB48CFF;
    case DangerKind::coolant: return 0x5AA9FF;
    case DangerKind::oilPsi: return 0xFFE066;
    case DangerKind::oilTemp: return 0xC9935A;
    case DangerKind::revs: return 0xF0F7FF;
    case DangerKind::other: return 0xA0B1C9;
  }
  return 0;
}

int rawValue(DangerKind kind) { return static_cast<int>(kind); }

std::optional<DangerKind> fromRawValue(int raw) {
  // Tested while still signed, because -1 cast to `size_t` would become a huge index; 9, the
  // array's size, is the first value refused above.
  if (raw < 0 || raw >= static_cast<int>(allDangerKinds.size())) return std::nullopt;
  return allDangerKinds[static_cast<std::size_t>(raw)];
}

}  // namespace vantrel::DangerKinds

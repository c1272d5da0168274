#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantrel {

/// What a danger rule watches, judged from its channel key: the replay's flags are coloured and
/// filtered by it. The raw values 0 to 8 follow the declaration order, which is also the order of
/// `allDangerKinds` and of every list of kinds shown to the user; a stored kind is its raw value.
enum class DangerKind : std::uint8_t {
  knock,
  fuel,
  airTemp,
  boost,
  coolant,
  oilPsi,
  oilTemp,
  revs,
  other,
};

/// Every kind, in raw-value order.
inline constexpr std::array<DangerKind, 9> allDangerKinds = {
    DangerKind::knock,  DangerKind::fuel,    DangerKind::airTemp, DangerKind::boost, DangerKind::coolant,
    DangerKind::oilPsi, DangerKind::oilTemp, DangerKind::revs,    DangerKind::other,
};

namespace DangerKinds {

/// One row of `prefixTable`: a kind and the key prefixes that name it, in order.
struct Prefixes {
  DangerKind kind;
  std::span<const std::string_view> prefixes;
};

/// The key prefixes of each kind, in the order they are tried: knock ("fbk", "fb_knock", "fkl",
/// "fine_knock", "knock", "dam"), fuel ("afr", "af_", "lambda", "fuel", "inj", "ethanol", "o2_",
/// "stft", "ltft"), air temperature ("intake_temp", "ambient_temp", "air_temp", "iat"), boost
/// ("boost", "map", "wgdc"), coolant ("coolant", "ect"), oil temperature ("oil_temp", "oil_t"),
/// oil pressure ("oil"). Oil temperature comes first, so only keys that do not begin "oil_t" are
/// oil pressures. A fixed table, safe from any thread.
std::span<const Prefixes> prefixTable();

/// The kind of a channel key, letter case ignored: "rpm" is revs; otherwise the kind of the first
/// row of `prefixTable` one of whose prefixes begins the key; otherwise other.
DangerKind forKey(std::string_view key);

/// The kind's name on flags and their filter: "KNOCK", "FUEL", "AIR TEMP", "BOOST", "COOLANT",
/// "OIL PSI", "OIL TEMP", "REVS", "OTHER".
std::string_view label(DangerKind kind);

/// The kind's colour as 0xRRGGBB.
std::uint32_t color(DangerKind kind);

/// The kind's raw value, 0 to 8.
int rawValue(DangerKind kind);

/// The kind of a raw value; none outside 0 to 8.
std::optional<DangerKind> fromRawValue(int raw);

}  // namespace DangerKinds
}  // namespace vantrel

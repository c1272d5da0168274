/*
 * Converts a car-specific channel between its stored JSON, its text-based struct and the parameter
 * to poll. Loading through `fromJson` checks member types and the role text but not the address or
 * the length range; those are judged when `paramDef` runs, so an unusable channel can be loaded
 * and stored yet yields no parameter. `fromParam` goes the other way and writes its text fields in
 * the forms `paramDef` reads back.
 */
#include "definitions/ProfileChannel.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "definitions/JsonFile.h"
#include "platform/NumberText.h"

namespace vantrel {
std::optional<std::uint32_t> ProfileChannel::parseAddress(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto value = NumberText::parseHex32(text);
  // "1000000" parses as hexadecimal but is one above `maxAddress`, so it gives none, just as
  // unreadable text does.
  if (!value || *value > maxAddress) return std::nullopt;
  return value;
}

std::optional<ParamDef> ProfileChannel::paramDef() const {
  const auto parsed = parseAddress(address);
  // The length range is enforced here because `fromJson` lets any int through.
  if (!parsed || length < 1 || length > 4) return std::nullopt;
  // The label is built from the parsed number, not the stored text, so "+ff8d40" shows as
  // 0xFF8D40.
  return ParamDef(key, name, sourceLabel(source, *parsed), *parsed, length, std::nullopt, std::nullopt, units, expr,
                  format, kind == "float32" ? ParamDef::Kind::float32 : ParamDef::Kind::unsigned_, min, max);
}

ProfileChannel ProfileChannel::fromParam(const ParamDef& param, std::string source, std::string evidence,
                                         bool cobbOnly, bool confirmed, bool enabled) {
  ProfileChannel channel;
  channel.key = param.key;
  channel.role = Roles::role(param.key);
  channel.name = param.name;
  // Drops the "0x" that `addressText` puts in front, since `parseAddress` refuses a prefix:
  // 0xFF8D40 is stored as "FF8D40".
  channel.address = addressText(param.address).substr(2);
  channel.length = param.length;
  channel.kind = param.kind == ParamDef::Kind::float32 ? "float32" : "unsigned";
  channel.expr = param.expr.source();
  channel.units = param.units;
  // Two decimals give "0.00". Testing for more than zero also keeps a negative count from becoming
  // a huge string length in the cast.
  channel.format = param.decimals > 0 ? "0." + std::string(static_cast<std::size_t>(param.decimals), '0') : "0";
  channel.min = param.gaugeMin;
  channel.max = param.gaugeMax;
  channel.source = std::move(source);
  channel.evidence = std::move(evidence);
  channel.cobbOnly = cobbOnly;
  channel.confirmed = confirmed;
  channel.enabled = enabled;
  return channel;
}

std::string ProfileChannel::sourceLabel(std::string_view source, std::uint32_t address) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> labels = {{
      {builtInSource, "COBB E-code "},
      {romRaiderSource, "RomRaider definition "},
      {valueHuntSource, "found by DIAG's value hunt at "},
      {accessportLearnSource, "heard from the Accessport at "},
      {romFinderSource, "found in the ROM image at "},
      {atlasSource, "calibration atlas "},
  }};
  // Stays in place when no id in the table matches, so an unknown source still gets a readable
  // label.
  std::string_view label = "shared address book ";
  for (const auto& [id, text] : labels) {
    if (id == source) label = text;
  }
  return std::string(label) + addressText(address);
}

namespace {

void putLimit(nlohmann::json& json, const char* key, const std::optional<double>& value) {
  // JSON has no NaN or infinity, and nlohmann::json would write null for them, so a non-finite
  // limit is dropped like an absent one and does not survive a round trip.
  if (value && std::isfinite(*value)) json[key] = *value;
}

}  // namespace

nlohmann::json ProfileChannel::toJson() const {
  nlohmann::json json = {
      {"key", key},
      {"name", name},
      {"address", address},
      {"length", length},
      {"kind", kind},
      {"expr", expr},
      {"units", units},
      {"format", format},
      {"source", source},
      {"evidence", evidence},
      {"cobbOnly", cobbOnly},
      {"confirmed", confirmed},
      {"enabled", enabled},
  };
  if (role) json["role"] = *role;
  putLimit(json, "min", min);
  putLimit(json, "max", max);
  return json;
}

ProfileChannel ProfileChannel::fromJson(const nlohmann::json& json, std::string context) {
  const JsonFile::Object object(json, std::move(context));
  ProfileChannel channel;
  channel.key = object.text("key");
  if (const nlohmann::json* role = object.find("role")) {
    const auto text = object.textOf(*role, "\"role\"");
    channel.role = roleFromRawValue(text);
    // An unknown role fails the load instead of being dropped, so it cannot pass for a channel
    // without a role.
    if (!channel.role) object.fail("\"role\" \"" + text + "\" is not a channel role");
  }
  channel.name = object.text("name");
  channel.address = object.text("address");
  // The bounds are those of int, so the cast cannot change the value. A length of 9 loads here and
  // is turned down by `paramDef`.
  channel.length = static_cast<int>(
      object.whole("length", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  channel.kind = object.text("kind");
  channel.expr = object.text("expr");
  channel.units = object.text("units");
  channel.format = object.text("format");
  channel.min = object.optionalNumber("min");
  channel.max = object.optionalNumber("max");
  channel.source = object.text("source");
  channel.evidence = object.text("evidence");
  channel.cobbOnly = object.flag("cobbOnly");
  channel.confirmed = object.flag("confirmed");
  channel.enabled = object.flag("enabled");
  return channel;
}

}  // namespace vantrel

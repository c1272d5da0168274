#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "settings/ParamDef.h"
#include "settings/Roles.h"

namespace vantrel {

/// One car-specific channel: a value in the ECU's RAM at an address that depends on the ECU's
/// program, with everything needed to read, scale and show it and to say where the address came
/// from. Profiles, RomRaider logger lists and the calibration atlas all describe channels this
/// way; the per-connection pick turns the chosen ones into parameters to poll.
struct ProfileChannel {
  /// Where a channel's address comes from, as its `source` holds it, and what a converted
  /// parameter's source text begins with.
  static constexpr std::string_view builtInSource = "built-in";
  static constexpr std::string_view romRaiderSource = "romraider";
  static constexpr std::string_view valueHuntSource = "value-hunt";
  static constexpr std::string_view accessportLearnSource = "accessport-learn";
  static constexpr std::string_view romFinderSource = "rom-finder";
  static constexpr std::string_view atlasSource = "atlas";

  /// The highest RAM address a channel can name.
  static constexpr std::uint32_t maxAddress = 0xFFFFFF;

  std::string key;             ///< channel key, the same key space as `ParamDef::key`
  std::optional<Role> role;    ///< the quantity it carries, when it stands for one
  std::string name;            ///< display name
  std::string address;         ///< RAM address as hexadecimal digits without prefix ("FF8D40")
  int length = 1;              ///< bytes read at the address; 1 to 4 for a usable channel
  std::string kind;            ///< "float32" for an IEEE single; anything else reads as unsigned
  std::string expr;            ///< scaling expression over the raw value "x"
  std::string units;           ///< may be empty
  std::string format;          ///< number pattern; its characters after the first "." are the decimals
  std::optional<double> min;   ///< gauge minimum
  std::optional<double> max;   ///< gauge maximum
  std::string source;          ///< source id, one of the constants above or any other text
  std::string evidence;        ///< why the address is believed
  bool cobbOnly = false;       ///< exists only in COBB-flashed programs
  bool confirmed = false;      ///< the address is confirmed for the calibration
  bool enabled = true;         ///< takes part in the pick

  bool operator==(const ProfileChannel&) const = default;

  /// The parameter to poll for this channel, or none when the address is not hexadecimal digits
  /// worth at most `maxAddress` (an optional leading "+" is accepted; no "0x", no blanks) or the
  /// length is not 1 to 4. The parameter has no capability byte or bit (a car-specific value is
  /// always read); its source is `sourceLabel` of the source and address; a malformed expression
  /// still converts (and gives no values); `kind` must be exactly "float32" for a float.
  std::optional<ParamDef> paramDef() const;

  /// The channel for a parameter: key, name, length, units, range and the expression's text from
  /// it; the role its key carries (`Roles::role`); the address as six or more upper-case digits;
  /// the format "0" for no decimals, else "0." and one "0" per decimal.
  static ProfileChannel fromParam(const ParamDef& param, std::string source, std::string evidence, bool cobbOnly,
                                  bool confirmed, bool enabled);

  /// What a converted parameter's source text says for a source id and address: "COBB E-code ",
  /// "RomRaider definition ", "found by DIAG's value hunt at ", "heard from the Accessport at ",
  /// "found in the ROM image at ", "calibration atlas ", or for any other id "shared address
  /// book ", followed by the address as "0x" and at least six upper-case digits. Ids compare
  /// exactly.
  static std::string sourceLabel(std::string_view source, std::uint32_t address);

  /// The JSON object profiles and signature packs store a channel as: every member under its field's
  /// name, "role" left out when absent, "min" and "max" when present and finite.
  nlohmann::json toJson() const;

  /// The channel of such a JSON object. Unknown members are ignored; a missing member other than
  /// "role", "min" and "max", a value of the wrong type, a role that is not a role's text or a text
  /// longer than `JsonFile::Object::maxTextBytes` throws `vantrel::Error` with `context` in front.
  static ProfileChannel fromJson(const nlohmann::json& json, std::string context);

  /// The address text's value under the rules of `paramDef`, or none.
  static std::optional<std::uint32_t> parseAddress(std::string_view text);
};

}  // namespace vantrel

/*
 * Converts channel roles between the enum value, its stored text and the channel keys that can
 * carry it. The text functions all rest on one switch, so reading and writing JSON use the same
 * spelling; the key functions rest on one alias table, scanned by key or looked up by role. Texts
 * and keys are separate vocabularies: "dam" reads as a role from JSON, yet as a key it matches
 * none.
 */
#include "settings/Roles.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/Error.h"

namespace vantrel {

std::string_view rawValue(Role role) {
  switch (role) {
    case Role::dam: return "dam";
    case Role::feedbackKnock: return "feedback_knock";
    case Role::fineKnock: return "fine_knock";
    case Role::fuelPressure: return "fuel_pressure";
    case Role::ethanol: return "ethanol";
    case Role::gear: return "gear";
    case Role::targetBoost: return "target_boost";
    case Role::boost: return "boost";
    case Role::requestedTorque: return "requested_torque";
  }
  // Reached only by a value outside the enumerators; its empty text matches no role when read
  // back.
  return {};
}

std::optional<Role> roleFromRawValue(std::string_view text) {
  const auto found =
      std::find_if(allRoles.begin(), allRoles.end(), [text](Role role) { return rawValue(role) == text; });
  if (found == allRoles.end()) return std::nullopt;
  return *found;
}

void to_json(nlohmann::json& json, Role role) { json = std::string(rawValue(role)); }

void from_json(const nlohmann::json& json, Role& role) {
  // A value that is not a string is dumped for the message, so 3 gives "not a channel role: 3".
  const auto text = json.is_string() ? json.get_ref<const std::string&>() : json.dump();
  const auto found = json.is_string() ? roleFromRawValue(text) : std::nullopt;
  if (!found) throw Error("not a channel role: " + text);
  role = *found;
}

namespace Roles {

const std::map<Role, std::vector<std::string>>& aliases() {
  static const std::map<Role, std::vector<std::string>> table = {
      {Role::dam, {"dam_ext"}},
      {Role::feedbackKnock, {"fbk", "fb_knock"}},
      {Role::fineKnock, {"fkl_ext", "fine_knock"}},
      {Role::fuelPressure, {"fuel_psi", "fuel_press"}},
      {Role::ethanol, {"ethanol"}},
      {Role::gear, {"gear_ecu", "gear"}},
      {Role::targetBoost, {"target_boost"}},
      {Role::boost, {"boost_ext", "boost"}},
      {Role::requestedTorque, {"req_torque"}},
  };
  return table;
}

const std::map<Role, std::string>& standardKey() {
  static const std::map<Role, std::string> table = {
      {Role::feedbackKnock, "fb_knock"},
      {Role::fuelPressure, "fuel_press"},
  };
  return table;
}

std::optional<Role> role(std::string_view key) {
  for (const auto& [candidate, keys] : aliases()) {
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return candidate;
  }
  return std::nullopt;
}

// `at` throws for a role without a row and `front` needs a non-empty list, so a new role needs an
// entry with at least one key.
const std::string& primaryKey(Role role) { return aliases().at(role).front(); }

}  // namespace Roles
}  // namespace vantrel

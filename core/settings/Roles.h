#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

/// A quantity that can reach the program under more than one channel key: a car-specific
/// (extended) parameter and the standard SSM2 parameter for the same thing. Declaration order is
/// the order of every search and of `allRoles`.
enum class Role {
  dam,
  feedbackKnock,
  fineKnock,
  fuelPressure,
  ethanol,
  gear,
  targetBoost,
  boost,
  requestedTorque,
};

/// Every role, in declaration order.
inline constexpr std::array<Role, 9> allRoles = {
    Role::dam,    Role::feedbackKnock, Role::fineKnock, Role::fuelPressure,   Role::ethanol,
    Role::gear,   Role::targetBoost,   Role::boost,     Role::requestedTorque,
};

/// The role's text, as files and JSON hold it: "dam", "feedback_knock", "fine_knock",
/// "fuel_pressure", "ethanol", "gear", "target_boost", "boost", "requested_torque".
std::string_view rawValue(Role role);

/// The role whose text is exactly `text` (case matters: "Gear" is none).
std::optional<Role> roleFromRawValue(std::string_view text);

/// JSON holds a role as its text. Reading any other value throws `vantrel::Error`.
void to_json(nlohmann::json& json, Role role);
void from_json(const nlohmann::json& json, Role& role);

/// Which channel keys carry each role, and the questions the program asks of them. The tables are
/// built once, on first use from any thread, and never change. Keys compare exactly.
namespace Roles {

/// For each role, the keys that can carry it, first choice first ("fbk", then "fb_knock"). Every
/// role has at least one key; iteration follows declaration order.
const std::map<Role, std::vector<std::string>>& aliases();

/// For the roles whose car-specific channel replaces a standard SSM2 parameter, that parameter:
/// feedback knock "fb_knock", fuel pressure "fuel_press".
const std::map<Role, std::string>& standardKey();

/// The first role, in declaration order, whose keys hold `key`: "fbk" and "fb_knock" give feedback
/// knock; "dam" gives none (the standard DAM is not an alias of the extended one).
std::optional<Role> role(std::string_view key);

/// The role's first-choice key ("fbk" for feedback knock).
const std::string& primaryKey(Role role);

/// The key to show for `key` given the keys being read: `key` itself when present; else the first
/// present key of its role; else `key` unchanged. So a tile placed for "fbk" shows "fb_knock" when
/// only the standard parameter is read. `present` is any set or map keyed by `std::string`.
template <class KeySet>
std::string presentKey(const std::string& key, const KeySet& present) {
  if (present.contains(key)) return key;
  if (const auto found = role(key)) {
    for (const std::string& alias : aliases().at(*found)) {
      if (present.contains(alias)) return alias;
    }
  }
  return key;
}

}  // namespace Roles
}  // namespace vantrel

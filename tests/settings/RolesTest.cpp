/*
 * Tests the mapping between roles and parameter keys. A role has a raw text used in JSON and a
 * list of alias keys in order of preference; the first alias is its primary key. The reverse
 * lookup finds the role of a key, and presentKey combines both to replace a missing key with
 * another of the same role that is present. The raw texts and the keys are separate vocabularies
 * that sometimes coincide, and several cases here guard that difference.
 */
#include "settings/Roles.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/Error.h"

namespace vantrel {
namespace {

constexpr auto none = std::nullopt;

TEST(Roles, RawValuesRoundTrip) {
  // Listed in declaration order, because the loop below compares it with allRoles index by index.
  const std::vector<std::pair<Role, std::string>> raw = {
      {Role::dam, "dam"},
      {Role::feedbackKnock, "feedback_knock"},
      {Role::fineKnock, "fine_knock"},
      {Role::fuelPressure, "fuel_pressure"},
      {Role::ethanol, "ethanol"},
      {Role::gear, "gear"},
      {Role::targetBoost, "target_boost"},
      {Role::boost, "boost"},
      {Role::requestedTorque, "requested_torque"},
  };
  // Must stop the test on a mismatch, since the loop indexes allRoles by the size of this table.
  // It also fails when a role is added without a row here.
  ASSERT_EQ(allRoles.size(), raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto& [role, text] = raw[i];
    EXPECT_EQ(allRoles[i], role);  // declaration order
    EXPECT_EQ(rawValue(role), text);
    EXPECT_EQ(roleFromRawValue(text), role);
    const nlohmann::json json = role;
    EXPECT_EQ(json, text);
    EXPECT_EQ(json.get<Role>(), role);
  }
  // The match is exact: case and a trailing blank count. "fbk" is a parameter key of
  // feedbackKnock, not its raw text, so it gives no role.
  for (const char* text : {"Gear", "gear ", "", "fbk", "feedbackKnock"}) {
    EXPECT_EQ(roleFromRawValue(text), none) << text;
  }
  // Reading from JSON throws where roleFromRawValue returns nothing, both for an unknown text and
  // for a value that is not text.
  for (const auto& json : {nlohmann::json("Gear"), nlohmann::json(5), nlohmann::json(nullptr)}) {
    EXPECT_THROW(json.get<Role>(), Error) << json.dump();
  }
  // Inside a larger document, as a car profile holds it.
  const auto profile = nlohmann::json::parse(R"({"key": "fbk", "role": "feedback_knock"})");
  EXPECT_EQ(profile.at("role").get<Role>(), Role::feedbackKnock);
}

TEST(Roles, Tables) {
  // The order inside each list matters: the first key is the primary one, and presentKey tries
  // them from the front.
  const std::map<Role, std::vector<std::string>> aliases = {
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
  EXPECT_EQ(Roles::aliases(), aliases);
  EXPECT_EQ(Roles::standardKey(),
            (std::map<Role, std::string>{{Role::feedbackKnock, "fb_knock"}, {Role::fuelPressure, "fuel_press"}}));
}

TEST(Roles, RoleOfAKeyAndPrimaryKey) {
  // Whole keys are compared, with case: "boost_corr" does not match boost. "dam" is the raw text
  // of a role but not one of its aliases, so it has none.
  const std::vector<std::pair<std::string, std::optional<Role>>> roles = {
      {"fbk", Role::feedbackKnock}, {"fb_knock", Role::feedbackKnock}, {"boost", Role::boost},
      {"boost_ext", Role::boost},   {"dam_ext", Role::dam},            {"dam", none},
      {"boost_corr", none},         {"FBK", none},                     {"gear", Role::gear},
      {"req_torque", Role::requestedTorque}, {"", none},
  };
  for (const auto& [key, role] : roles) EXPECT_EQ(Roles::role(key), role) << key;

  const std::vector<std::pair<Role, std::string>> primary = {
      {Role::dam, "dam_ext"},       {Role::feedbackKnock, "fbk"}, {Role::fineKnock, "fkl_ext"},
      {Role::fuelPressure, "fuel_psi"}, {Role::ethanol, "ethanol"}, {Role::gear, "gear_ecu"},
      {Role::targetBoost, "target_boost"}, {Role::boost, "boost_ext"}, {Role::requestedTorque, "req_torque"},
  };
  for (const auto& [role, key] : primary) EXPECT_EQ(Roles::primaryKey(role), key) << rawValue(role);
}

TEST(Roles, PresentKey) {
  using Keys = std::set<std::string>;
  // The shown key is what presentKey should return for the wanted key, given the present ones.
  struct Case {
    std::string key;
    Keys present;
    std::string shown;
  };
  // A present key wins as it is. Otherwise the first present alias of its role is taken, and if
  // there is none, or the key has no role, the key comes back unchanged. So "fbk" with only "rpm"
  // present stays "fbk", and "gear" with only "gear_ecu" present becomes "gear_ecu".
  const std::vector<Case> cases = {
      {"fbk", {"fb_knock", "rpm"}, "fb_knock"},
      {"fbk", {"fbk", "fb_knock"}, "fbk"},
      {"fbk", {"rpm"}, "fbk"},
      {"fbk", {}, "fbk"},
      {"fb_knock", {"fbk"}, "fbk"},  // the first present key of the role, in preference order
      {"rpm", {"fbk", "fb_knock"}, "rpm"},
      {"rpm", {}, "rpm"},
      {"gear", {"gear_ecu", "gear"}, "gear"},  // present itself: its place in the list does not matter
      {"gear", {"gear_ecu"}, "gear_ecu"},
      {"boost_ext", {"boost", "map"}, "boost"},
      {"FBK", {"fb_knock"}, "FBK"},
  };
  for (const auto& c : cases) EXPECT_EQ(Roles::presentKey(c.key, c.present), c.shown) << c.key;

  // Any set or map keyed by text serves, such as a sample's values.
  EXPECT_EQ(Roles::presentKey("fbk", std::map<std::string, double>{{"fb_knock", -1.4}}), "fb_knock");
  EXPECT_EQ(Roles::presentKey("fbk", std::unordered_set<std::string>{"fb_knock"}), "fb_knock");
}

}  // namespace
}  // namespace vantrel

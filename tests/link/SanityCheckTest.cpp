/*
 * Tests the check that watches a session's channels and reports those whose values cannot be
 * right. `judge` holds the rules: a role and a list of values give a reason, or nothing when they
 * pass. A SanityCheck picks its channels when it is built, and each `feed` hands it one sample
 * with a time in seconds and returns the verdicts reached by that call. Fuel pressure is judged
 * after 25 samples with the engine running, the other channels together when the window ends. The
 * session tests carry state from one feed to the next, so the order of their feeds matters.
 */
#include "link/SanityCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"

namespace vantrel {
namespace {

using Verdict = SanityCheck::Verdict;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// These texts are compared word for word with the reasons `judge` returns, so a rewording there
// has to be repeated here.
const std::string damReason = "a DAM must be 0 to 1 in sixteenths";
const std::string knockReason = "knock correction must be between -12 and 0 degrees";
const std::string fuelReason = "fuel pressure must be 20 to 90 psi with the engine running";
const std::string ethanolReason = "ethanol must be 0 to 100 % and hold still";
const std::string gearReason = "a gear must be a whole number 0 to 6";
const std::string noReading = "no reading in the first 5 s (the bytes are not a number)";

/// The built-in parameter of `key`, standard or extended.
ParamDef builtIn(std::string_view key) {
  // The standard table is searched first, so it wins if a key is in both.
  for (const auto* table : {&ParamsStandard::all(), &ParamsExtended::all()}) {
    const auto found =
        std::find_if(table->begin(), table->end(), [key](const ParamDef& each) { return each.key == key; });
    if (found != table->end()) return *found;
  }
  // ADD_FAILURE marks the test as failed but lets it run on, which a function that returns a value
  // needs; the first standard parameter is returned just to have one.
  ADD_FAILURE() << "no built-in parameter " << key;
  return ParamsStandard::all().front();
}

/// A custom parameter without a capability bit and without a role.
ParamDef custom(std::string key, std::string name) {
  return ParamDef(std::move(key), std::move(name), "test", 0xFF2000, 1, std::nullopt, std::nullopt, "", "x", "0",
                  ParamDef::Kind::unsigned_, std::nullopt, std::nullopt);
}

// One call of `judge`. A null `role` is a channel without one, and a null `reason` means that the
// values pass.
struct JudgeCase {
  std::optional<Role> role;
  std::vector<double> list;
  std::optional<std::string> reason;
};

TEST(SanityCheckJudge, EachRoleAtTheEdgesOfItsRule) {
  const std::vector<JudgeCase> cases = {
      // DAM: 0 to 1 in sixteenths, within 0.01 of one.
      {Role::dam, {1.0, 0.9375, 0.5}, std::nullopt},
      {Role::dam, {0}, std::nullopt},
      {Role::dam, {15.009 / 16}, std::nullopt},
      {Role::dam, {15.011 / 16}, damReason},
      {Role::dam, {0.991 / 16}, std::nullopt},
      {Role::dam, {0.989 / 16}, damReason},
      {Role::dam, {1.0, 0.95}, damReason},  // 15.2 sixteenths
      {Role::dam, {1.0625}, damReason},
      {Role::dam, {-0.0625}, damReason},
      {Role::dam, {1.0, nan}, damReason},
      {Role::dam, {inf}, damReason},
      // Knock correction: -12 to 0.001 degrees.
      {Role::fineKnock, {-1.4, 0}, std::nullopt},
      {Role::fineKnock, {-12, 0.001}, std::nullopt},
      {Role::fineKnock, {0.002}, knockReason},
      {Role::fineKnock, {-12.5}, knockReason},
      {Role::fineKnock, {-12.001}, knockReason},
      {Role::fineKnock, {-inf}, knockReason},
      {Role::feedbackKnock, {-2.8, -0.35}, std::nullopt},
      {Role::feedbackKnock, {-1, nan}, knockReason},
      {Role::feedbackKnock, {0.5}, knockReason},
      // Fuel pressure: 20 to 90 psi.
      {Role::fuelPressure, {20, 43.5, 90}, std::nullopt},
      {Role::fuelPressure, {19.99}, fuelReason},
      {Role::fuelPressure, {90.01}, fuelReason},
      {Role::fuelPressure, {nan}, fuelReason},
      // Ethanol: 0 to 100 % and holding still (a spread of at most 2).
      {Role::ethanol, {10, 12, 11}, std::nullopt},
      {Role::ethanol, {10, 13}, ethanolReason},
      {Role::ethanol, {0}, std::nullopt},
      {Role::ethanol, {100}, std::nullopt},
      {Role::ethanol, {-0.1}, ethanolReason},
      {Role::ethanol, {100.1}, ethanolReason},
      {Role::ethanol, {50, nan}, ethanolReason},
      {Role::ethanol, {50, inf}, ethanolReason},
      // Gear: a whole number 0 to 6.
      {Role::gear, {0, 6}, std::nullopt},
      {Role::gear, {2.5}, gearReason},
      {Role::gear, {7}, gearReason},
      {Role::gear, {-1}, gearReason},
      {Role::gear, {3.000001}, gearReason},
      {Role::gear, {nan}, gearReason},
      // No rule for the value, but a channel that never gave a number gave no reading.
      {Role::targetBoost, {-40, 1e9}, std::nullopt},
      {Role::boost, {25, nan}, std::nullopt},
      {Role::requestedTorque, {-inf, 300}, std::nullopt},
      {std::nullopt, {123456}, std::nullopt},
      {std::nullopt, {nan}, noReading},
      {Role::boost, {inf, -inf}, noReading},
  };
  for (const JudgeCase& each : cases) {
    // Names the row in a failure message, which would otherwise show only the two reasons and not
    // the values judged.
    SCOPED_TRACE((each.role ? std::string(rawValue(*each.role)) : "no role") + " " + testing::PrintToString(each.list));
    EXPECT_EQ(SanityCheck::judge(each.role, each.list), each.reason);
  }
}

// An empty list is settled before the role's own rule: a DAM that never came is "no reading",
// whereas a DAM of {nan} fails as a DAM. Going through `allRoles` covers a role added to that list
// later.
TEST(SanityCheckJudge, AnEmptyListIsNoReadingForEveryRoleAndForNone) {
  EXPECT_EQ(SanityCheck::judge(std::nullopt, {}), noReading);
  for (const Role role : allRoles) {
    SCOPED_TRACE(rawValue(role));
    EXPECT_EQ(SanityCheck::judge(role, {}), noReading);
  }
}

TEST(SanityCheckVerdict, LineAndEquality) {
  const Verdict verdict{"dam_ext", "DAM (COBB)", damReason};
  // The line shows the name and the reason but not the key; equality below still depends on all
  // three.
  EXPECT_EQ(verdict.line(), "DAM (COBB): a DAM must be 0 to 1 in sixteenths");
  EXPECT_EQ(verdict, (Verdict{"dam_ext", "DAM (COBB)", damReason}));
  EXPECT_NE(verdict, (Verdict{"dam_ext", "DAM", damReason}));
  EXPECT_NE(verdict, (Verdict{"fbk", "DAM (COBB)", damReason}));
  EXPECT_NE(verdict, (Verdict{"dam_ext", "DAM (COBB)", gearReason}));
}

TEST(SanityCheck, WatchesTheParametersWithoutACapabilityBitWithTheirRoles) {
  const std::vector<ParamDef> params = {builtIn("rpm"),     builtIn("dam_ext"), builtIn("fine_knock"),
                                        builtIn("fuel_psi"), custom("oil_temp", "Oil Temp"), builtIn("fbk")};
  const SanityCheck check(params, 7.5);
  // The watched channels keep the order of `params`. A channel without a role is watched too,
  // since it can still fail by giving no reading.
  EXPECT_EQ(check.watched, (std::vector<SanityCheck::Watched>{{"dam_ext", "DAM (COBB)", Role::dam},
                                                              {"fuel_psi", "Fuel Pressure", Role::fuelPressure},
                                                              {"oil_temp", "Oil Temp", std::nullopt},
                                                              {"fbk", "Feedback Knock", Role::feedbackKnock}}));
  EXPECT_EQ(check.seconds, 7.5);
  EXPECT_TRUE(check.values.empty());
  EXPECT_TRUE(check.running.empty());
  EXPECT_FALSE(check.start);
  EXPECT_TRUE(check.judged.empty());
  EXPECT_TRUE(check.failed.empty());
  EXPECT_FALSE(check.finished());
}

TEST(SanityCheck, ACheckThatWatchesNothingReturnsNothingAndSetsNothing) {
  SanityCheck check(std::vector<ParamDef>{builtIn("rpm"), builtIn("coolant")}, SanityCheck::defaultWindow);
  EXPECT_TRUE(check.watched.empty());
  // Finished from the start, as no channel is waiting for a verdict. That is why the feed below
  // leaves even `start` unset.
  EXPECT_TRUE(check.finished());
  EXPECT_TRUE(check.feed({{"rpm", 3000}, {"coolant", 90}}, 100).empty());
  EXPECT_FALSE(check.start);
  EXPECT_TRUE(check.values.empty());
}

/// A session reading a DAM, a gear, a custom channel and fuel pressure, judged over 5 s.
class SanityCheckSession : public testing::Test {
 protected:
  // The check watches four of these five. `rpm` is not judged itself, but its value decides
  // whether a fuel pressure sample counts as taken with the engine running.
  SanityCheck check{std::vector<ParamDef>{builtIn("rpm"), builtIn("dam_ext"), builtIn("gear_ecu"),
                                          custom("my_temp", "My Temp"), builtIn("fuel_psi")},
                    5};
};

TEST_F(SanityCheckSession, JudgesEveryChannelButFuelPressureTogetherAtTheWindowsEnd) {
  EXPECT_TRUE(check.feed({{"rpm", 0}, {"dam_ext", 1}, {"gear_ecu", 0}}, 10).empty());
  // The first feed starts the window, whatever its time is. With 5 s the window ends at 15, so the
  // feed at 14.99 must still return nothing.
  EXPECT_EQ(check.start, 10);
  EXPECT_TRUE(check.feed({{"rpm", 0}, {"dam_ext", 0.95}, {"gear_ecu", 0}}, 12).empty());
  EXPECT_TRUE(check.feed({{"rpm", 0}, {"dam_ext", 1}, {"gear_ecu", 1}}, 14.99).empty());
  EXPECT_TRUE(check.judged.empty());

  // The custom channel never came: no reading. The DAM's 0.95 fails it; the gear passes.
  const std::vector<Verdict> expected = {{"dam_ext", "DAM (COBB)", damReason}, {"my_temp", "My Temp", noReading}};
  // The window's end is inclusive: exactly 15 is enough. Fuel pressure never came either, yet it
  // gets no verdict here because it waits for the engine.
  EXPECT_EQ(check.feed({{"rpm", 0}, {"dam_ext", 1}, {"gear_ecu", 1}}, 15), expected);
  EXPECT_EQ(check.judged, (std::set<std::string, std::less<>>{"dam_ext", "gear_ecu", "my_temp"}));
  EXPECT_EQ(check.failed, expected);
  // Four values, so the feed that closes the window is stored before the judging.
  EXPECT_EQ(check.values.at("dam_ext"), (std::vector<double>{1, 0.95, 1, 1}));
  // Fuel pressure is still open, which keeps the check unfinished after its window.
  EXPECT_FALSE(check.finished());

  // Judged channels collect nothing more and are never judged again.
  EXPECT_TRUE(check.feed({{"rpm", 0}, {"dam_ext", 7}, {"gear_ecu", 9}}, 30).empty());
  // Both 7 and 9 would break their rules, but neither is stored nor reported.
  EXPECT_EQ(check.values.at("dam_ext").size(), 4u);
  EXPECT_EQ(check.failed, expected);
}

TEST_F(SanityCheckSession, FuelPressureWaitsForTheEngineToRunTwentyFiveSamples) {
  // Engine off for the whole window, and at exactly 400 rpm: fuel pressure is not judged.
  for (int i = 0; i <= 10; ++i) check.feed({{"rpm", i % 2 ? 0.0 : 400.0}, {"fuel_psi", 5}}, i);
  // The window ended at 5 in this loop, so the three other channels are already judged by now and
  // only fuel pressure is open.
  EXPECT_FALSE(check.judged.contains("fuel_psi"));
  // Running means strictly above 400 rpm, and the list is not even created before the first such
  // sample.
  EXPECT_FALSE(check.running.contains("fuel_psi"));
  // All 11 readings are kept, including those after the window's end, because an unjudged channel
  // goes on collecting.
  EXPECT_EQ(check.values.at("fuel_psi").size(), 11u);

  // 24 running samples (a sample without rpm does not count), then the 25th judges those 25.
  for (int i = 0; i < 24; ++i) EXPECT_TRUE(check.feed({{"rpm", 401}, {"fuel_psi", 43}}, 20 + i).empty());
  EXPECT_TRUE(check.feed({{"fuel_psi", 43}}, 50).empty());
  EXPECT_FALSE(check.judged.contains("fuel_psi"));
  // The 25th running sample is part of what it triggers: 24 readings of 43 pass, but this 19.5 is
  // below 20 and fails the channel.
  EXPECT_EQ(check.feed({{"rpm", 2500}, {"fuel_psi", 19.5}}, 51),
            (std::vector<Verdict>{{"fuel_psi", "Fuel Pressure", fuelReason}}));
  EXPECT_TRUE(check.finished());
  // Looks only at the last verdict, because the channels missing from the first loop were reported
  // before it.
  EXPECT_EQ(check.failed.back(), (Verdict{"fuel_psi", "Fuel Pressure", fuelReason}));

  // A finished check takes nothing more.
  const SanityCheck before = check;
  EXPECT_TRUE(check.feed({{"rpm", 3000}, {"fuel_psi", 1}}, 60).empty());
  // Comparing with the copy shows that the late sample was not stored, which the empty result
  // alone would not prove.
  EXPECT_EQ(check.values, before.values);
  EXPECT_EQ(check.running, before.running);
}

TEST_F(SanityCheckSession, FuelPressureIsJudgedOnlyOnValuesTakenWithTheEngineRunning) {
  // Cranking and idle-off readings far below the rule do not count against it.
  for (int i = 0; i < 10; ++i) check.feed({{"rpm", 150}, {"fuel_psi", 3}}, i);
  // 25 samples at 800 rpm are just enough for a verdict. The ten before them, at 150 rpm, do not
  // count towards it.
  for (int i = 0; i < 25; ++i) check.feed({{"rpm", 800}, {"fuel_psi", 43}}, 10 + i);
  EXPECT_TRUE(check.judged.contains("fuel_psi"));
  // Exactly the 25 values of 43: a single 3 among them would have failed the 20 psi limit.
  EXPECT_EQ(check.running.at("fuel_psi"), std::vector<double>(25, 43));
  // Searches by key, since `failed` is not empty here: the channels that were never fed have
  // failed as "no reading".
  EXPECT_FALSE(std::any_of(check.failed.begin(), check.failed.end(),
                           [](const Verdict& verdict) { return verdict.key == "fuel_psi"; }));
}

}  // namespace
}  // namespace vantrel

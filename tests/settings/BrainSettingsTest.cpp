/*
 * Checks how a settings text becomes a set of numeric limits, each read from a key of its own and
 * falling back to its default when the key is absent or its text does not read as a number. Most
 * cases write a settings file, build a store on it and look at the resulting fields. The last one
 * covers what is derived from the two mileage fields: whether the engine is broken in, and the
 * sentence that says so.
 */
#include "settings/BrainSettings.h"

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

// The note for the default figures, 0 of 3000 miles, which two of the cases expect.
constexpr std::string_view duringBreakIn =
    "Break-in: 0 of 3000 engine miles (engine_miles in settings.txt); nothing needing full throttle is proposed "
    "before it.";

// googletest makes a new fixture object for each test, so the folder and its settings do not carry
// over from one case to the next.
class BrainSettingsFile : public testing::Test {
 protected:
  BrainSettings read(const std::string& text) {
    // The store is a local and is gone once this returns, so the result must hold its own copies
    // of the numbers and must not go back through the pointer later.
    const Settings settings(folder.write("settings.txt", text));
    return BrainSettings(&settings);
  }

  test::TempFolder folder;
};

TEST_F(BrainSettingsFile, WithoutAStoreOrWithAnEmptyOneEveryFieldHasItsDefault) {
  // No argument, a null store and an empty file must all give the same defaults.
  for (const BrainSettings& brain : {BrainSettings(), BrainSettings(nullptr), read("")}) {
    EXPECT_EQ(brain.minRows, 20);
    EXPECT_EQ(brain.minDrives, 2);
    EXPECT_EQ(brain.agreement, 0.75);
    EXPECT_EQ(brain.fuelPct, 5.0);
    EXPECT_EQ(brain.leanPct, 2.0);
    EXPECT_EQ(brain.timingPull, 1.0);
    EXPECT_EQ(brain.timingPullCap, 3.0);
    EXPECT_EQ(brain.timingAdd, 0.5);
    EXPECT_EQ(brain.timingAddEpoch, 2.0);
    EXPECT_EQ(brain.knockFreeDrives, 4);
    EXPECT_EQ(brain.boostStep, 0.5);
    EXPECT_EQ(brain.boostMargin, 2.0);
    EXPECT_EQ(brain.avcsStep, 2.0);
    EXPECT_EQ(brain.knockThreshold, -0.35);
    EXPECT_EQ(brain.knockMinPedal, 30.0);
    EXPECT_EQ(brain.knockEvents, 2);
    EXPECT_EQ(brain.wotPedal, 80.0);
    EXPECT_EQ(brain.fillStep, 5.0);
    EXPECT_EQ(brain.breakInMiles, 3000);
    EXPECT_EQ(brain.engineMiles, 0);
    EXPECT_FALSE(brain.isBrokenIn());
    EXPECT_EQ(brain.breakInNote(), duringBreakIn);
  }
}

TEST_F(BrainSettingsFile, ReadsEachFieldFromItsKey) {
  // Each value differs from the field's default, so a key that is not read, or is misspelt in the
  // reader, fails the comparison.
  const BrainSettings brain = read(
      "brain_min_rows = 30\nbrain_min_drives = 3\nbrain_agreement = 0.8\nbrain_fuel_pct = 6\nbrain_lean_pct = 2.5\n"
      "brain_timing_pull = 1.5\nbrain_timing_pull_cap = 4\nbrain_timing_add = 0.25\nbrain_timing_add_epoch = 3\n"
      "brain_knock_free_drives = 5\nbrain_boost_step = 0.75\nbrain_boost_margin = 1.5\nbrain_avcs_step = 1\n"
      "brain_knock_threshold = -0.5\nbrain_knock_min_pedal = 40\nbrain_knock_events = 3\nbrain_wot_pedal = 90\n"
      "brain_fill_step = 2.5\nbrain_break_in_miles = 500\nengine_miles = 1200\n");
  // This starts from the defaults, so a field without a line below is expected to keep its
  // default. A new setting needs a line both here and in the text above.
  BrainSettings expected;
  expected.minRows = 30;
  expected.minDrives = 3;
  expected.agreement = 0.8;
  expected.fuelPct = 6;
  expected.leanPct = 2.5;
  expected.timingPull = 1.5;
  expected.timingPullCap = 4;
  expected.timingAdd = 0.25;
  expected.timingAddEpoch = 3;
  expected.knockFreeDrives = 5;
  expected.boostStep = 0.75;
  expected.boostMargin = 1.5;
  expected.avcsStep = 1;
  expected.knockThreshold = -0.5;
  expected.knockMinPedal = 40;
  expected.knockEvents = 3;
  expected.wotPedal = 90;
  expected.fillStep = 2.5;
  expected.breakInMiles = 500;
  expected.engineMiles = 1200;
  EXPECT_EQ(brain, expected);
}

TEST_F(BrainSettingsFile, TextsThatDoNotReadGiveTheDefault) {
  // A text has to read as a whole or not at all: "0,8" does not become 0, nor "1.5 %" 1.5. Fields
  // that hold whole numbers also refuse a fraction such as 2.5 and an exponent such as 1e3.
  const BrainSettings brain = read(
      "brain_min_rows = 2.5\nbrain_agreement = 0,8\nbrain_fuel_pct = five\nbrain_min_drives = 1e3\n"
      "brain_lean_pct = 1.5 %\n");
  EXPECT_EQ(brain.minRows, 20);
  EXPECT_EQ(brain.agreement, 0.75);
  EXPECT_EQ(brain.fuelPct, 5.0);
  EXPECT_EQ(brain.minDrives, 2);
  EXPECT_EQ(brain.leanPct, 2.0);
}

TEST_F(BrainSettingsFile, ADecimalNumberMayHaveBlanksAndTabsAround) {
  Settings settings(folder.path() / "settings.txt");
  // `set` takes the value first and the key second. The blanks go in through the store, not
  // through a file.
  settings.set(" \t0.9 \t", "brain_agreement");
  settings.set("\t-1.25", "brain_knock_threshold");
  // This makes sure the blanks are still there in the store, so that the checks below really test
  // a number with blanks around it.
  ASSERT_EQ(settings.string("brain_agreement"), " \t0.9 \t");
  EXPECT_EQ(BrainSettings::number(settings, "brain_agreement", 0.75), 0.9);
  EXPECT_EQ(BrainSettings::number(settings, "brain_knock_threshold", -0.35), -1.25);
  // This key was not set, so the fallback given as the last argument comes back.
  EXPECT_EQ(BrainSettings::number(settings, "brain_wot_pedal", 80), 80);
  EXPECT_EQ(BrainSettings(&settings).agreement, 0.9);
}

TEST_F(BrainSettingsFile, TheBreakInNote) {
  struct Case {
    std::string text;
    bool brokenIn;
    std::string note;
  };
  // Break-in ends when the miles reach the limit, not after it: 2999 of 3000 is still inside, 3000
  // is past. A limit of 0 has a sentence of its own whatever the mileage, and a negative limit is
  // printed as 0.
  const Case cases[] = {
      {"", false, std::string(duringBreakIn)},
      {"engine_miles = 2999", false,
       "Break-in: 2999 of 3000 engine miles (engine_miles in settings.txt); nothing needing full throttle is "
       "proposed before it."},
      {"engine_miles = 3000", true, "Past break-in (3000 engine miles)."},
      {"engine_miles = 12345", true, "Past break-in (12345 engine miles)."},
      {"brain_break_in_miles = 0\nengine_miles = 7", true, "Break-in is over (brain_break_in_miles=0 in settings.txt)."},
      {"brain_break_in_miles = 0", true, "Break-in is over (brain_break_in_miles=0 in settings.txt)."},
      {"brain_break_in_miles = -5\nengine_miles = -10", false,
       "Break-in is over (brain_break_in_miles=0 in settings.txt)."},
      {"brain_break_in_miles = 1", false,
       "Break-in: 0 of 1 engine miles (engine_miles in settings.txt); nothing needing full throttle is proposed "
       "before it."},
  };
  for (const Case& c : cases) {
    // All cases fail on the same two lines, so the settings text is added to the message to tell
    // which one it was.
    SCOPED_TRACE(c.text);
    const BrainSettings brain = read(c.text);
    EXPECT_EQ(brain.isBrokenIn(), c.brokenIn);
    EXPECT_EQ(brain.breakInNote(), c.note);
  }
}

}  // namespace
}  // namespace vantrel

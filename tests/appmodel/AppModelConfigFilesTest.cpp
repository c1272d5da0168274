/*
 * Exercises the model's loaders for the editable text files in the data folder: gears, danger
 * rules, poll tiers and the oil gauge. The tests put text in place, call a loader, then compare
 * what it returns, what the file holds afterwards and the notes gathered in state().configNotes. A
 * missing file is created from built-in text without a note, while one that cannot be understood
 * leaves built-in values in use and says so in the notes.
 */
#include <gtest/gtest.h>

#include "appmodel/AppModelFixture.h"
#include <QSignalSpy>

#include "link/PollTiers.h"

namespace vantrel::test {
namespace {

class AppModelConfigFiles : public AppModelFixture, public testing::Test {};

TEST_F(AppModelConfigFiles, MissingFilesAreWrittenFromTheBuiltInText) {
  AppModel& model = start();
  EXPECT_EQ(model.loadGears(), Gears::standard());
  EXPECT_EQ(model.loadDanger(), DangerRule::defaultRules());
  EXPECT_EQ(model.loadPollTiers(), PollTiers::defaultSlowKeys());
  EXPECT_EQ(readData("aux-gauge.txt"), AuxGauge::defaultText());
  EXPECT_EQ(readData("gears.txt"), Gears::defaultText());
  EXPECT_EQ(readData("danger.txt"), DangerRule::defaultText());
  EXPECT_EQ(readData("poll-tiers.txt"), PollTiers::defaultText());
  EXPECT_TRUE(model.state().configNotes.empty());
}

TEST_F(AppModelConfigFiles, DangerFileWithoutRulesArmsTheBuiltInOnesAfterOneNotePerBadLine) {
  writeData("danger.txt", "# only comments\nrpm>7200\nboost above 20\n");
  AppModel& model = start();
  std::vector<std::string> keys;
  for (const DangerRule& rule : model.loadDanger()) keys.push_back(rule.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"fbk", "fkl_ext", "fine_knock", "dam_ext", "dam"}));
  // The comment line gets no note; the two bad lines are reported in file order, and the fallback
  // note comes last.
  EXPECT_EQ(model.state().configNotes,
            (std::vector<std::string>{
                "danger.txt line not understood, ignored: rpm>7200",
                "danger.txt line not understood, ignored: boost above 20",
                "danger.txt has no rule that could be understood - the built-in knock and DAM rules are armed instead"}));
}

TEST_F(AppModelConfigFiles, ReadingAgainReplacesOnlyThatFilesNotes) {
  writeData("danger.txt", "# nothing\n");
  writeData("gears.txt", "final = 3,900\ncircumference_m = 1.964\ngear1 = 3.636\ngear2 = 2.235\n");
  AppModel& model = start();
  EXPECT_EQ(model.loadGears(), Gears::standard());
  model.loadDanger();
  // Two notes come from gears.txt (the bad line and the fallback) and one from danger.txt, which
  // holds no rule.
  ASSERT_EQ(model.state().configNotes.size(), 3u);

  writeData("danger.txt", "rpm > 7000\n");
  const std::vector<DangerRule> rules = model.loadDanger();
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].key, "rpm");
  EXPECT_EQ(model.state().configNotes,
            (std::vector<std::string>{"gears.txt line not understood, ignored: final = 3,900",
                                      "gears.txt could not be read (check for commas in numbers) - using the 2016 "
                                      "STI's ratios until it is fixed"}));
}

TEST_F(AppModelConfigFiles, EmptyPollTiersFileMeansNoSlowKeys) {
  // An existing empty file counts as a choice, unlike a missing one, so it is neither filled in
  // nor replaced by defaults.
  writeData("poll-tiers.txt", "");
  EXPECT_TRUE(start().loadPollTiers().empty());
  EXPECT_EQ(readData("poll-tiers.txt"), "");
}

TEST_F(AppModelConfigFiles, Windows1252DegreeSignReadsAsADegreeSign) {
  // The literal is split because a hex escape takes every hex digit after it, and "\xb0F" would
  // swallow the F.
  writeData("aux-gauge.txt", "oil_t | 1 | 120 | 280 | Oil temp \xb0 | \xb0" "F\n");
  const AuxGauge::Loaded loaded = start().loadAuxGauge();
  ASSERT_EQ(loaded.channels.size(), 1u);
  EXPECT_EQ(loaded.channels[0].label, "Oil temp \u00b0");
  EXPECT_EQ(loaded.channels[0].units, "\u00b0" "F");
}

TEST_F(AppModelConfigFiles, NotesSignalOnlyWhenTheyChange) {
  AppModel& model = start();
  QSignalSpy spy(&model, &AppModel::changed);
  model.loadGears();
  EXPECT_EQ(spy.count(), 0);
  writeData("gears.txt", "nonsense\n");
  model.loadGears();
  model.loadGears();
  // The first bad load changes the notes; the second produces the same list and stays silent.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<AppModel::Aspects>(), AppModel::Aspects(AppModel::Aspect::notes));
}

}  // namespace
}  // namespace vantrel::test

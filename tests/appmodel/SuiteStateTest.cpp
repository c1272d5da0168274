/*
 * Checks the choices kept between runs (section, help, title screen): how they are read from a
 * defaults file, when they are written and when a change is signalled. store() writes a new file
 * and start() builds a state on the current one, so calling start() again plays the program's next
 * launch. Whether the title screen shows in this run is derived from the stored switch and the
 * arguments, and is not itself written.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "model/SuiteState.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

// A user defaults file of its own for each test, written as an earlier run or a person left it.
// Each `store` starts a new file: the settings store of a process caches what it read of a file.
class SuiteStateTest : public testing::Test {
 protected:
  // Names the current file. Before the first store() that is defaults-0.ini, which does not exist
  // yet, so start() then sees a first run with nothing stored.
  std::string name() const { return "defaults-" + std::to_string(generation_) + ".ini"; }
  void store(const std::string& lines) {
    ++generation_;
    folder_.write(name(), "[General]\n" + lines);
  }
  std::string stored() const { return folder_.read(name()); }
  // May be called several times on one file; each call stands for a launch. The default arguments
  // hold the program's name alone, without switches.
  std::unique_ptr<SuiteState> start(const QStringList& arguments = {QStringLiteral("vantrel-log")}) const {
    return std::make_unique<SuiteState>(QString::fromStdString((folder_ / name()).string()), arguments);
  }

  TempFolder folder_;
  int generation_ = 0;
};

TEST_F(SuiteStateTest, NothingStoredOpensTheLogWithTheTitleScreen) {
  const auto suite = start();
  EXPECT_EQ(suite->section(), SuiteSection::log);
  EXPECT_FALSE(suite->showHelp());
  EXPECT_TRUE(suite->introEnabled());
  // introEnabled() is the stored switch, showIntro() is about this run; without --no-intro they
  // start out equal.
  EXPECT_TRUE(suite->showIntro());
  EXPECT_TRUE(suite->introIsLaunch());
}

struct StoredCase {
  const char* lines;
  SuiteSection section;
  bool showHelp;
  bool introEnabled;
};

TEST_F(SuiteStateTest, ReadsWhatWasStored) {
  // Section names must match exactly, and anything else falls back to the log. "Listen" is the row
  // that proves the case matters, since "LOG" would give the log either way. The two switches fall
  // back to their defaults: help is on only for "true", and the title screen goes off only for
  // "false", so "0", "maybe" and an empty value leave it on.
  const StoredCase cases[] = {
      {"suite.section=tune\n", SuiteSection::tune, false, true},
      {"suite.section=listen\nsuite.help=true\n", SuiteSection::listen, true, true},
      {"suite.section=log\n", SuiteSection::log, false, true},
      {"suite.section=LOG\n", SuiteSection::log, false, true},
      {"suite.section=Listen\n", SuiteSection::log, false, true},
      {"suite.section=pages\n", SuiteSection::log, false, true},
      {"suite.section=\n", SuiteSection::log, false, true},
      {"suite.help=false\n", SuiteSection::log, false, true},
      {"suite.help=maybe\n", SuiteSection::log, false, true},
      {"suite.intro=false\n", SuiteSection::log, false, false},
      {"suite.intro=true\n", SuiteSection::log, false, true},
      {"suite.intro=maybe\n", SuiteSection::log, false, true},
      {"suite.intro=0\n", SuiteSection::log, false, true},
      {"suite.intro=\n", SuiteSection::log, false, true},
  };
  for (const StoredCase& c : cases) {
    store(c.lines);
    const auto suite = start();
    EXPECT_EQ(suite->section(), c.section) << c.lines;
    EXPECT_EQ(suite->showHelp(), c.showHelp) << c.lines;
    EXPECT_EQ(suite->introEnabled(), c.introEnabled) << c.lines;
    EXPECT_EQ(suite->showIntro(), c.introEnabled) << c.lines;
  }
}

TEST_F(SuiteStateTest, NoIntroSkipsThisLaunchOnlyAndKeepsTheStoredSwitch) {
  store("suite.intro=true\n");
  const auto suite = start({QStringLiteral("vantrel-log"), QStringLiteral("--no-intro")});
  EXPECT_FALSE(suite->showIntro());
  EXPECT_TRUE(suite->introEnabled());
  // The whole file is compared: a launch with the switch must neither turn off the stored value
  // nor write anything else.
  EXPECT_EQ(stored(), "[General]\nsuite.intro=true\n");
  EXPECT_TRUE(start()->showIntro());

  // Only the exact switch counts.
  EXPECT_TRUE(start({QStringLiteral("vantrel-log"), QStringLiteral("--no-intro=1")})->showIntro());
}

TEST_F(SuiteStateTest, ADisabledTitleScreenStaysOffWhateverTheArguments) {
  // This state is destroyed at the end of the statement, so the launches below depend on what it
  // stored.
  start()->setIntroEnabled(false);
  EXPECT_FALSE(start()->showIntro());
  EXPECT_FALSE(start({QStringLiteral("vantrel-log"), QStringLiteral("--no-intro")})->showIntro());
}

TEST_F(SuiteStateTest, EveryAssignmentIsWrittenButOnlyAChangeSignals) {
  const auto suite = start();
  QSignalSpy changes(suite.get(), &SuiteState::changed);

  // The log is already the section, so there is no signal, yet the value is written out.
  suite->setSection(SuiteSection::log);
  EXPECT_EQ(changes.count(), 0);
  // Read while the suite is still alive: the setter must have written the file by the time it
  // returns, not at destruction.
  EXPECT_NE(stored().find("suite.section=log"), std::string::npos);

  suite->setSection(SuiteSection::listen);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_NE(stored().find("suite.section=listen"), std::string::npos);

  // Both values equal the defaults in force, so the count stays at 1 while both lines reach the
  // file.
  suite->setShowHelp(false);
  suite->setIntroEnabled(true);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_NE(stored().find("suite.help=false"), std::string::npos);
  EXPECT_NE(stored().find("suite.intro=true"), std::string::npos);

  const auto next = start();
  EXPECT_EQ(next->section(), SuiteSection::listen);
}

TEST_F(SuiteStateTest, ToggleHelpAlwaysSignalsAndWrites) {
  const auto suite = start();
  QSignalSpy changes(suite.get(), &SuiteState::changed);
  suite->toggleHelp();
  EXPECT_TRUE(suite->showHelp());
  EXPECT_NE(stored().find("suite.help=true"), std::string::npos);
  suite->toggleHelp();
  EXPECT_FALSE(suite->showHelp());
  EXPECT_NE(stored().find("suite.help=false"), std::string::npos);
  // The two toggles end where they began, but each was a change of its own.
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(SuiteStateTest, TheTitleScreenSwitchesOfThisRunAreNotStored) {
  const auto suite = start();
  QSignalSpy changes(suite.get(), &SuiteState::changed);
  suite->setShowIntro(false);
  suite->setIntroIsLaunch(false);
  // Repeats the value just set. Only the first two of these three calls change something, which
  // makes 2 signals.
  suite->setIntroIsLaunch(false);
  EXPECT_EQ(changes.count(), 2);
  // store() was not called, so the file could exist only if the constructor or one of these
  // setters had written it.
  EXPECT_FALSE(std::filesystem::exists(folder_ / name()));
}

TEST(SuiteSection, RawValuesMatchExactly) {
  EXPECT_EQ(SuiteState::sectionNamed("log"), SuiteSection::log);
  EXPECT_EQ(SuiteState::sectionNamed("tune"), SuiteSection::tune);
  EXPECT_EQ(SuiteState::sectionNamed("listen"), SuiteSection::listen);
  // A capital letter or a leading blank gives no section at all; falling back to the log is left
  // to the reading of the stored value.
  EXPECT_EQ(SuiteState::sectionNamed("Tune"), std::nullopt);
  EXPECT_EQ(SuiteState::sectionNamed(" log"), std::nullopt);
  EXPECT_EQ(SuiteState::rawValue(SuiteSection::listen), "listen");
}

}  // namespace
}  // namespace vantrel::test

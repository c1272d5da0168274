// The replay's flag filter: one for the program, telling its observers only of real changes.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "model/ReplayFlags.h"

namespace vantrel::test {
namespace {

using Standing = ReplaySource::Standing;

// The filter is a single object that outlives each test, so whatever one test sets would leak into
// the next. Resetting in the constructor and again in the destructor gives each test nothing
// hidden, an empty key and no URL to start from, and leaves the same behind.
class ReplayFlagsTest : public testing::Test {
 protected:
  ReplayFlagsTest() { reset(); }
  ~ReplayFlagsTest() override { reset(); }
  static void reset() {
    ReplayFlags& flags = ReplayFlags::shared();
    flags.setHidden({});
    flags.setKey({});
    flags.setUrl(std::nullopt);
  }
};

TEST_F(ReplayFlagsTest, OneFilterForTheWholeProgram) { EXPECT_EQ(&ReplayFlags::shared(), &ReplayFlags::shared()); }

TEST_F(ReplayFlagsTest, AnEqualValueIsStoredWithoutASignal) {
  ReplayFlags& flags = ReplayFlags::shared();
  // Attached after the fixture's reset, so the signals of that reset are not counted.
  QSignalSpy changes(&flags, &ReplayFlags::changed);
  const std::vector<ReplaySource::KeyEntry> key = {{DangerKind::knock, Standing::flags(3)},
                                                   {DangerKind::coolant, Standing::noData()}};

  // Each of the three values differs from the reset state, so each setter signals once.
  flags.setKey(key);
  flags.setUrl(std::filesystem::path("/pulls/pull-1.csv"));
  flags.setHidden({DangerKind::fuel});
  EXPECT_EQ(changes.count(), 3);

  flags.setKey(key);
  flags.setUrl(std::filesystem::path("/pulls/pull-1.csv"));
  flags.setHidden({DangerKind::fuel});
  EXPECT_EQ(changes.count(), 3) << "equal writes tell nobody";

  flags.setKey({{DangerKind::knock, Standing::flags(4)}});
  EXPECT_EQ(changes.count(), 4) << "a changed count is a change";
}

TEST_F(ReplayFlagsTest, ToggleHidesAndShowsAgainTellingEachTime) {
  ReplayFlags& flags = ReplayFlags::shared();
  QSignalSpy changes(&flags, &ReplayFlags::changed);
  // Knock goes in, boost goes in, knock comes out: boost alone is left, after three signals.
  flags.toggle(DangerKind::knock);
  EXPECT_EQ(flags.hidden(), std::set<DangerKind>{DangerKind::knock});
  EXPECT_TRUE(flags.isHidden(DangerKind::knock));
  flags.toggle(DangerKind::boost);
  flags.toggle(DangerKind::knock);
  EXPECT_EQ(flags.hidden(), std::set<DangerKind>{DangerKind::boost});
  EXPECT_EQ(changes.count(), 3);
}

}  // namespace
}  // namespace vantrel::test

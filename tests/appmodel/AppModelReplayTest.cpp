// Replay control: opening a pull for playback, its refusals, and moving through it by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "danger/DangerKind.h"
#include "model/ReplayFlags.h"
#include "replay/ReplaySource.h"
#include "support/app/PullFixtures.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using Kind = LoggerEngine::Phase::Kind;

// 41 rows, one a second: a recording of 40 s.
std::string fortySeconds() { return steadyPullCsv(40, 3000, 20); }

// These tests write a pull file, open it with openReplay() and move through it by hand, then read
// the outcome from state(). A seek on the source reaches replayPos through syncReplay(), while
// replayIndex is brought up to date by onTick(). The hidden warning kinds live in
// ReplayFlags::shared(), which outlives a single model, so the constructor and the destructor both
// clear them; otherwise a kind hidden in one test would drop warnings in the next.
class AppModelReplay : public AppModelFixture, public testing::Test {
 protected:
  AppModelReplay() { ReplayFlags::shared().setHidden({}); }
  ~AppModelReplay() override { ReplayFlags::shared().setHidden({}); }

  fs::path pull(const std::string& name, const std::string& csv) const {
    return home_.folder().write(data("pulls/" + name), csv);
  }

  /// A model replaying forty seconds of rows.
  ReplaySource& replaying() {
    start();
    model_->openReplay(pull("pull-20240612-184501.csv", fortySeconds()));
    EXPECT_EQ(model_->state().replayError, std::nullopt);
    // The reference is to the object state().replay holds, so use it only while that replay stays
    // open.
    return *model_->state().replay;
  }

  // Seeks the source itself and then has the model take over the position. This way round adds
  // nothing to replayHandMoves, so tests can place the replay and still count the moves they make
  // through the model.
  void moveTo(double seconds) {
    model_->state().replay->seek(seconds);
    model_->syncReplay();
  }

  static ReplaySource::Warning warning(double start, std::string key) {
    return {.start = start, .end = start + 1, .key = std::move(key), .rule = "", .rows = 1};
  }

  // Reduces the found warning to its start, so one comparison covers both a number and "none
  // found".
  std::optional<double> adjacentStart(bool forward) const {
    const std::optional<ReplaySource::Warning> found = model_->adjacentWarning(forward);
    return found ? std::optional<double>(found->start) : std::nullopt;
  }
};

// MARK: opening

TEST_F(AppModelReplay, APullPlaysFromItsStartWithItsOwnTimer) {
  // The two settings are written before start() so that the checks on the replay's own meter show
  // they reach it as well as the live one.
  writeData("settings.txt", "perf_min_throttle=60\nperf_rollout_ft=1\n");
  start();
  const std::shared_ptr<PerfMeter> live = model_->state().perf;
  // A panel and an old error are planted here: a successful open has to clear both.
  state().panel = {AppModel::Panel::Kind::logView, "pull.csv"};
  state().replayError = "an earlier failure";
  const fs::path file = pull("pull-20240612-184501.csv", fortySeconds());

  model_->openReplay(file);

  const AppModel::State& now = model_->state();
  ASSERT_TRUE(now.replay);
  EXPECT_FALSE(now.engine);
  // The live meter is parked in livePerf while perf points to a new one of kind "replay".
  EXPECT_EQ(now.livePerf, live);
  ASSERT_NE(now.perf, live);
  EXPECT_EQ(now.perf->kind(), "replay");
  EXPECT_EQ(now.perf->minThrottle(), 60);
  EXPECT_EQ(now.perf->rolloutFt(), 1);
  EXPECT_EQ(now.replayPos, 0);
  EXPECT_EQ(now.replayIndex, 0);
  EXPECT_TRUE(now.replayPlaying);
  EXPECT_EQ(now.replaySpeedX, 1);
  EXPECT_EQ(now.replayError, std::nullopt);
  EXPECT_EQ(now.panel.kind, AppModel::Panel::Kind::none);
  EXPECT_EQ(ReplayFlags::shared().url(), file);
}

// Opening a replay over another must not park the first replay's meter: livePerf would then lose
// the live one, and closing would bring back the wrong timer. After closing, livePerf is empty
// again.
TEST_F(AppModelReplay, ASecondReplayKeepsTheFirstParkedTimerAndClosingBringsItBack) {
  start();
  const std::shared_ptr<PerfMeter> live = model_->state().perf;
  model_->openReplay(pull("pull-20240612-184501.csv", fortySeconds()));
  const std::shared_ptr<PerfMeter> firstReplay = model_->state().perf;
  model_->openReplay(pull("pull-20240612-190000.csv", fortySeconds()));
  EXPECT_EQ(model_->state().livePerf, live);
  EXPECT_NE(model_->state().perf, firstReplay);
  model_->closeReplay();
  EXPECT_EQ(model_->state().perf, live);
  EXPECT_FALSE(model_->state().livePerf);
}

TEST_F(AppModelReplay, TheShiftLightFollowsTheReplayedEngineSpeed) {
  replaying();  // 3000 rpm throughout
  // The light works from the replayed row, so a tick is run first to take one in.
  model_->onTick();
  model_->setShiftRpm(3000);
  EXPECT_TRUE(model_->shiftLightOn());
  // The limit itself counts: 3000 rpm lights at a limit of 3000 and stays dark at 3100.
  model_->setShiftRpm(3100);
  EXPECT_FALSE(model_->shiftLightOn());
  // Back to a limit that lights, so that the dark light below comes from closing the replay and
  // not from the limit.
  model_->setShiftRpm(3000);
  model_->closeReplay();
  EXPECT_FALSE(model_->shiftLightOn());
}

TEST_F(AppModelReplay, FilesThatCannotBeReplayedOnlySetTheError) {
  const struct {
    std::string csv;
    std::string error;
  } cases[] = {
      {"", "Cannot replay pull-bad.csv: the file is empty"},
      {"Time (sec),RPM (rpm)\n", "Cannot replay pull-bad.csv: no rows in the file"},
      {"Time (sec),RPM (rpm)\n0,1\n0.04,1\n0.02,1\n",
       "Cannot replay pull-bad.csv: time goes back at row 3: 0.04 s then 0.02 s. Its rows are kept as written, "
       "for the copy for the tuner."},
  };
  // A good replay is open first, to show that a refused file does not replace it. In the third
  // case the data rows are counted from 1 without the header: 0, 0.04, 0.02, so row 3 is the one
  // that goes back.
  ReplaySource& open = replaying();
  for (const auto& c : cases) {
    model_->openReplay(pull("pull-bad.csv", c.csv));
    EXPECT_EQ(model_->state().replayError, c.error);
    EXPECT_EQ(model_->state().replay.get(), &open) << "the replay that was open stays";
  }
}

TEST_F(AppModelReplay, RecordingRefusesEvenAFineFileAndLeavesTheSessionAlone) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  const std::shared_ptr<LoggerEngine> engine = connect();
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30));
  // The recording is planted in the status, so the refusal can be tested without writing a real
  // pull.
  state().status.recording = dataFolder() / "pulls" / "sim-pull.csv";

  model_->openReplay(pull("pull-20240612-184501.csv", fortySeconds()));

  EXPECT_EQ(model_->state().replayError, "Stop recording first (F5).");
  EXPECT_FALSE(model_->state().replay);
  EXPECT_EQ(model_->state().engine, engine);
  EXPECT_EQ(model_->state().status.phase.kind, Kind::live);
}

// MARK: moving by hand

TEST_F(AppModelReplay, PlayAtTheEndStartsAgainPauseAtTheEndStays) {
  ReplaySource& replay = replaying();
  // 40 s is the time of the last row. The first toggle pauses and stays there; the second finds
  // the replay at its end and starts from 0, as playing on from 40 would have nothing to show.
  moveTo(40);
  model_->togglePlay();
  EXPECT_FALSE(model_->state().replayPlaying);
  EXPECT_EQ(model_->state().replayPos, 40);
  model_->togglePlay();
  EXPECT_TRUE(replay.playing);
  EXPECT_EQ(model_->state().replayPos, 0);
}

TEST_F(AppModelReplay, StepsStayWithinTheRecordingAndCountAsHandMoves) {
  replaying();
  moveTo(3);
  // 3 - 5 is held at 0, and below 38 + 5 is held at 40. A step cut short still counts as a hand
  // move.
  model_->stepReplay(-5);
  EXPECT_EQ(model_->state().replayPos, 0);
  moveTo(38);
  model_->stepReplay(5);
  EXPECT_EQ(model_->state().replayPos, 40);
  EXPECT_EQ(model_->state().replayHandMoves, 2);
  // With one row a second, position 40 is row 40; the step moved the position, and the tick looks
  // up the row.
  model_->onTick();
  EXPECT_EQ(model_->state().replayIndex, 40) << "the next tick finds the row";
}

TEST_F(AppModelReplay, RestartPlaysFromTheStartWithoutCountingAHandMove) {
  ReplaySource& replay = replaying();
  moveTo(12);
  // Pauses first, so that the restart has to turn playing back on.
  model_->togglePlay();
  model_->restartReplay();
  EXPECT_EQ(model_->state().replayPos, 0);
  EXPECT_TRUE(replay.playing);
  EXPECT_EQ(model_->state().replayHandMoves, 0);
}

// 16 wraps round to 0.25, and 3, which is not one of the steps, goes to 2.
TEST_F(AppModelReplay, TheSpeedCycles) {
  const struct {
    double from;
    double to;
  } cases[] = {{0.25, 0.5}, {0.5, 1}, {1, 2}, {2, 4}, {4, 8}, {8, 16}, {16, 0.25}, {3, 2}};
  ReplaySource& replay = replaying();
  for (const auto& c : cases) {
    replay.speed = c.from;
    model_->nextReplaySpeed();
    EXPECT_EQ(model_->state().replaySpeedX, c.to) << c.from;
  }
}

TEST_F(AppModelReplay, WarningJumpsLandTwoSecondsBeforeTheNextWarningOfAShownKind) {
  replaying();
  // A jump lands at start - 2, so these two warnings are reached at 28 s and 8 s.
  state().replayWarnings = {warning(30, "coolant_temp"), warning(10, "boost")};

  moveTo(7.95);
  EXPECT_EQ(adjacentStart(true), 30) << "8 s is not more than 0.1 s ahead";
  model_->jumpToWarning(true);
  EXPECT_EQ(model_->state().replayPos, 28);
  EXPECT_EQ(model_->state().replayHandMoves, 1);

  // 8.2 is 0.2 s past the landing point at 8, enough for the boost warning to count as behind.
  moveTo(8.2);
  EXPECT_EQ(adjacentStart(false), 10);
  model_->jumpToWarning(false);
  EXPECT_EQ(model_->state().replayPos, 8);

  // From 8 s the coolant warning's landing point at 28 was the one still ahead, so hiding its kind
  // leaves nowhere to jump.
  ReplayFlags::shared().setHidden({DangerKind::coolant});
  EXPECT_EQ(adjacentStart(true), std::nullopt) << "hiding a kind drops its warnings at once";
  model_->jumpToWarning(true);
  EXPECT_EQ(model_->state().replayPos, 8);
  EXPECT_EQ(model_->state().replayHandMoves, 2) << "a jump with nowhere to go is no move";
}

TEST_F(AppModelReplay, AWarningAtTheStartIsJumpedToAtZero) {
  replaying();
  state().replayWarnings = {warning(1, "rpm")};
  moveTo(5);
  // The landing point 1 - 2 = -1 is held at 0. Once there, the same warning is no longer behind,
  // so repeated jumps do not find it again.
  model_->jumpToWarning(false);
  EXPECT_EQ(model_->state().replayPos, 0);
  EXPECT_EQ(adjacentStart(false), std::nullopt);
}

TEST_F(AppModelReplay, WithoutAReplayOnlyAStepCounts) {
  start();
  // These calls must cope with an empty state().replay. The step still adds to replayHandMoves
  // although there is no position to move.
  model_->togglePlay();
  model_->nextReplaySpeed();
  model_->restartReplay();
  model_->stepReplay(5);
  EXPECT_EQ(model_->state().replayHandMoves, 1);
  EXPECT_EQ(model_->state().replayPos, 0);
}

}  // namespace
}  // namespace vantrel::test

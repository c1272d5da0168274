// The display tick (the engine's latest sample, or a replay's rows folded as a live session folds
// its samples) and quitting.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "gps/DragyGPS.h"
#include "platform/NumberText.h"
#include "platform/Uptime.h"
#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"
#include "support/FakeCentral.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using Kind = LoggerEngine::Phase::Kind;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

class AppModelDisplayTick : public AppModelFixture, public testing::Test {
 protected:
  /// Opens `csv` as the replay, as replay control would: no rules, a fresh run time and lag.
  ReplaySource& openReplay(const std::string& csv) {
    const fs::path pull = home_.folder().write(data("pulls/pull-20240612-184501.csv"), csv);
    state().replay = std::make_shared<ReplaySource>(pull, ParamSet::all(true, {}));
    return *state().replay;
  }

  /// The shown sample's value of `key`; not-a-number when it has none.
  double shown(const std::string& key) const {
    if (!model_->state().sample) return notANumber;
    const auto found = model_->state().sample->values.find(key);
    return found == model_->state().sample->values.end() ? notANumber : found->second;
  }

  int broadcasts() const { return fakes_.dashboard->broadcasts; }
};

TEST_F(AppModelDisplayTick, WithoutEngineOrReplayItCountsAndSendsNothing) {
  start();
  model_->onTick();
  model_->onTick();
  EXPECT_EQ(model_->state().tick, 2);
  EXPECT_FALSE(model_->state().sample);
  EXPECT_FALSE(model_->state().perfSnap) << "the PERF page is not shown";
  EXPECT_EQ(broadcasts(), 0);
}

TEST_F(AppModelDisplayTick, ThePerfPageTakesTheTimersSnapshotEveryTick) {
  start();
  state().page = 1;
  model_->state().perf->feed("ECU", 1, 12, 100, notANumber);
  model_->onTick();
  ASSERT_TRUE(model_->state().perfSnap);
  EXPECT_EQ(model_->state().perfSnap->mph, 12);
  model_->state().perf->feed("ECU", 1.04, 13, 100, notANumber);
  model_->onTick();
  EXPECT_EQ(model_->state().perfSnap->mph, 13);
  EXPECT_EQ(broadcasts(), 0);
}

TEST_F(AppModelDisplayTick, ALiveSessionIsCopiedAndSentEveryTickUntilDisconnect) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  connect();
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30));
  ASSERT_TRUE(pumpUntil([&] {
    model_->onTick();
    return !std::isnan(shown("rpm"));
  }));
  EXPECT_FALSE(model_->state().ext.max.empty());
  const int sent = broadcasts();
  EXPECT_GT(sent, 0);
  model_->onTick();
  EXPECT_EQ(broadcasts(), sent + 1);

  const Extremes kept = model_->state().ext;
  model_->disconnect();
  model_->onTick();
  EXPECT_FALSE(model_->state().sample);
  EXPECT_EQ(model_->state().ext, kept);
  EXPECT_EQ(broadcasts(), sent + 1);
}

// MARK: a replay

// Rows one second apart; the replay is paused and moved by hand, so each tick folds the rows from
// the last one shown to the new one (or the new one alone after a move back).
TEST_F(AppModelDisplayTick, ReplayedRowsKeepTheEngineRunTime) {
  start();
  ReplaySource& replay = openReplay(
      "Time (sec),RPM (rpm)\n0,300\n1,401\n2,500\n3,400\n4,401\n5,450\n6,500\n7,600\n");
  replay.playing = false;
  struct Step {
    double at;
    double runS;
  };
  // 400 is not running; a move back before the run's start starts it again there, and a move on
  // crosses the 400 of row 3 again.
  const std::vector<Step> steps = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 1}, {6, 2}, {2, 0}, {7, 3}};
  for (const Step& step : steps) {
    replay.seek(step.at);
    model_->onTick();
    EXPECT_EQ(shown("rpm"), replay.rowValues(static_cast<std::size_t>(step.at)).at("rpm")) << step.at;
    EXPECT_EQ(shown("run_s"), step.runS) << "at " << step.at;
  }
}

TEST_F(AppModelDisplayTick, AFastReplayFoldsEveryCrossedRowButShowsTheLast) {
  start();
  std::string csv = "Time (sec),RPM (rpm)\n";
  for (int row = 0; row < 100; ++row) {
    const int rpm = row < 2 ? 300 : row == 10 ? 7000 : 1000 + row;
    csv += NumberText::fixed(row * 0.04, 2) + "," + std::to_string(rpm) + "\n";
  }
  ReplaySource& replay = openReplay(csv);
  replay.speed = 16;
  model_->onTick();  // 1.056 s: up to row 26
  EXPECT_EQ(model_->state().replay->index, 26u);
  EXPECT_EQ(shown("rpm"), 1026);
  EXPECT_DOUBLE_EQ(shown("run_s"), (26 - 2) * 0.04) << "the engine runs from row 2 on";
  EXPECT_DOUBLE_EQ(model_->state().sample->time, 26 * 0.04);
  EXPECT_TRUE(model_->state().sample->replyOK);
  EXPECT_EQ(model_->state().ext.min.at("rpm"), 300);
  EXPECT_EQ(model_->state().ext.max.at("rpm"), 7000) << "a row crossed between two ticks still counts";
  EXPECT_EQ(broadcasts(), 1);
}

TEST_F(AppModelDisplayTick, ThePausedReplayStillShowsItsRowAndIsSent) {
  start();
  ReplaySource& replay = openReplay("Time (sec),RPM (rpm)\n0,2000\n1,3000\n");
  replay.playing = false;
  replay.seek(1);
  model_->onTick();
  model_->onTick();
  EXPECT_EQ(shown("rpm"), 3000);
  EXPECT_EQ(model_->state().sample->time, 1);
  EXPECT_EQ(broadcasts(), 2);
}

TEST_F(AppModelDisplayTick, TheReplaysDangerRulesFlagItsRows) {
  start();
  ReplaySource& replay = openReplay("Time (sec),RPM (rpm)\n0,7000\n1,3000\n");
  state().replayRules = DangerRule::parseFile("rpm > 6500\n").rules;
  replay.playing = false;
  model_->onTick();
  EXPECT_EQ(model_->state().ext.dangerNow, Extremes::Keys{"rpm"});
  replay.seek(1);
  model_->onTick();
  EXPECT_TRUE(model_->state().ext.dangerNow.empty());
  EXPECT_EQ(model_->state().ext.dangerHeld, Extremes::Keys{"rpm"});
}

// A launch from a standstill to 65 mph and back, 25 rows a second, played at full speed: the
// timer counts the run only when the throttle was not known to be below its minimum of 75 %.
struct LaunchCase {
  std::string name;
  std::string throttleColumn;  // empty: none
  bool counted;
};

void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

class AppModelReplayLaunch : public AppModelDisplayTick, public testing::WithParamInterface<LaunchCase> {};

TEST_P(AppModelReplayLaunch, FeedsTheTimerWithTheRowsSpeedAndThrottle) {
  const LaunchCase& c = GetParam();
  start();
  std::string csv = "Time (sec),Vehicle Speed (mph)" + std::string(c.throttleColumn.empty() ? "" : ",Throttle Plate (%)") + "\n";
  double t = 0;
  auto row = [&](double mph) {
    csv += NumberText::fixed(t, 2) + "," + NumberText::fixed(mph, 2) + (c.throttleColumn.empty() ? "" : "," + c.throttleColumn) + "\n";
    t += 0.04;
  };
  for (int i = 0; i < 10; ++i) row(0);
  for (double mph = 0.4; mph < 65; mph += 0.4) row(mph);  // 10 mph a second
  for (int i = 0; i < 50; ++i) row(0);
  ReplaySource& replay = openReplay(csv);
  replay.speed = 16;
  while (model_->state().replay->playing) model_->onTick();
  const PerfMeter::Snapshot snapshot = model_->state().perf->snapshot();
  EXPECT_EQ(snapshot.last.has_value(), c.counted);
  EXPECT_EQ(snapshot.ignored.has_value(), !c.counted);
}

INSTANTIATE_TEST_SUITE_P(Throttle, AppModelReplayLaunch,
                         testing::Values(LaunchCase{"NoThrottleColumnIsUnknown", "", true},
                                         LaunchCase{"FullThrottle", "100", true},
                                         LaunchCase{"ClosedThrottle", "0", false}),
                         [](const testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

TEST_F(AppModelDisplayTick, ARowWithoutASpeedDoesNotFeedTheTimer) {
  start();
  ReplaySource& replay = openReplay("Time (sec),RPM (rpm)\n0,2000\n");
  replay.playing = false;
  model_->onTick();
  EXPECT_TRUE(std::isnan(model_->state().perf->snapshot().mph));
}

// MARK: quitting

TEST_F(AppModelDisplayTick, QuitStopsTheTimerTheDashboardAndTheGps) {
  writeData("settings.txt", "web_dashboard=on\nweb_token=0123456789abcdef\n");
  start();
  model_->prepareForTermination();
  EXPECT_FALSE(model_->timer().isActive());
  EXPECT_EQ(fakes_.dashboard->stops, 1);
  EXPECT_EQ(fakes_.clock.slept, 0);
}

TEST_F(AppModelDisplayTick, QuitWaitsTwoSecondsForABlockedSessionThenGoesOn) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  // Another holder of the cable: the session's thread waits for it and cannot see the stop.
  std::unique_lock cable(LoggerEngine::cableLock());
  const std::shared_ptr<LoggerEngine> engine = connect();
  const double began = uptime();
  model_->prepareForTermination();
  const double waited = uptime() - began;
  EXPECT_GE(waited, 1.9);
  EXPECT_LT(waited, 4.0);
  EXPECT_FALSE(engine->wait(0));
  model_.reset();  // the session outlives the model
  cable.unlock();
  EXPECT_TRUE(engine->wait(10));
}

TEST_F(AppModelDisplayTick, QuitStopsAFinishedSessionAtOnce) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  const std::shared_ptr<LoggerEngine> engine = connect();
  model_->prepareForTermination();
  EXPECT_TRUE(engine->wait(0));
}

/// A Bluetooth GPS meter, switched on at start-up, on the scripted radio and the model's clock.
class AppModelQuitWithDragy : public AppModelDisplayTick {
 protected:
  void startWithMeter(bool answers) {
    writeData("settings.txt", "gps=on\n");
    start();
    FakeCentral& central = *fakes_.central;
    FakeCentral::Meter heard;
    heard.confirmsSubscription = answers;
    central.addMeter(heard);
    central.setState(BluetoothState::poweredOn);
    central.advertise(heard.id, -60);
    central.settle(dynamic_cast<DragyGPS&>(*model_->state().gps));
  }
};

TEST_F(AppModelQuitWithDragy, AMeterStillStartingUpIsGivenTheRestOfItsGrace) {
  startWithMeter(false);
  ASSERT_TRUE(model_->state().gps->linked());
  fakes_.clock.steady.advance(1.5);
  model_->prepareForTermination();
  EXPECT_DOUBLE_EQ(fakes_.clock.slept, 2.5);
  dynamic_cast<DragyGPS&>(*model_->state().gps).sync();
  EXPECT_EQ(model_->state().gps->status(), "GPS: off");
}

TEST_F(AppModelQuitWithDragy, AStreamingMeterIsStoppedWithoutASleep) {
  startWithMeter(true);
  ASSERT_TRUE(model_->state().gps->linked());
  model_->prepareForTermination();
  EXPECT_EQ(fakes_.clock.slept, 0);
}

}  // namespace
}  // namespace vantrel::test

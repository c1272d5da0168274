// Trouble codes, the check-engine watch, VERIFY and the min/max reset over the simulated car.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "link/DTC.h"
#include "model/Clock.h"

namespace vantrel::test {
namespace {

using Kind = LoggerEngine::Phase::Kind;

// A successful reading with the given lamp and count, and no unfinished monitors.
DTC::Status light(bool on, int count) { return {.read = true, .milOn = on, .count = count, .monitorsIncomplete = {}}; }

/// A steady clock that reads `first`, then `second` ever after.
class TwoReadingClock final : public Clock {
 public:
  TwoReadingClock(double first, double second) : first_(first), second_(second) {}
  // exchange() returns the old flag and sets it in one step, so the first call sees false and
  // gives first_, and later calls give second_.
  double steadySeconds() const override { return read_.exchange(true) ? second_ : first_; }
  std::chrono::system_clock::time_point wallTime() const override { return {}; }
  // Returns at once, so code that waits on this clock does not slow the test.
  void sleep(double) override {}

 private:
  double first_;
  double second_;
  mutable std::atomic<bool> read_{false};
};

class AppModelCodes : public AppModelFixture, public testing::Test {
 protected:
  /// A model whose session-log lines the test keeps.
  AppModel& started() {
    start();
    model_->sessionLog = [this](std::string_view line) {
      // Lines can come from the logger thread while the test reads them, so both sides take the
      // lock.
      std::lock_guard guard(linesLock_);
      lines_.emplace_back(line);
    };
    return *model_;
  }

  /// A model live on the simulated car.
  std::shared_ptr<LoggerEngine> live() {
    // The setting must be in the file before the model starts and reads it.
    writeData("settings.txt", "simulate=yes\n");
    started();
    const std::shared_ptr<LoggerEngine> engine = connect();
    // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that has to return one.
    EXPECT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30));
    return engine;
  }

  /// A model that believes it is live, without a session.
  void liveWithoutSession() {
    started();
    // With no logger thread behind it, no real answer can come between the statuses a test applies
    // by hand.
    state().status.phase = LoggerEngine::Phase::live();
  }

  /// Holds the session's logger thread inside a job until `release`, so requests meet in one cycle.
  void holdLoggerThread(LoggerEngine& engine) {
    std::promise<void> entered;
    std::future<void> inside = entered.get_future();
    // A promise can be moved but not copied; behind a shared_ptr it leaves the lambda copyable.
    // The job tells when it has begun and then blocks the thread.
    engine.submit([this, entered = std::make_shared<std::promise<void>>(std::move(entered))](OpenPort*) {
      entered->set_value();
      released_.get_future().wait();
    });
    // Returns once the job is running, so whatever is submitted afterwards must queue behind it.
    inside.wait();
  }
  // A promise can be fulfilled once, so a test can hold and release the thread one time. Without
  // this call the logger thread would wait for good.
  void release() { released_.set_value(); }

  std::vector<std::string> lines() {
    std::lock_guard guard(linesLock_);
    // The copy is made under the lock, so the caller can use it without holding one.
    return lines_;
  }

  void tickWithThrottle(std::optional<double> tps, double at) {
    fakes_.clock.steady.set(at);
    Sample sample;
    // Without a value the key is left out of the sample altogether, which is not the same as a
    // closed throttle at 0.
    if (tps) sample.values["tps"] = *tps;
    state().sample = sample;
    model_->watchCheckEngineLight(model_->state().engine);
  }

  std::promise<void> released_;
  std::mutex linesLock_;
  std::vector<std::string> lines_;
};

// MARK: the watch

TEST_F(AppModelCodes, TheThrottleAboveHalfHoldsTheReadBack) {
  const struct {
    const char* name;
    std::optional<double> tps;
    bool reads;
  } cases[] = {{"exactly half", 50.0, true}, {"just above", 50.1, false}, {"no throttle", std::nullopt, true}};
  live();
  for (const auto& c : cases) {
    // A fresh watch for each case; otherwise the attempt of the case before, at the same clock
    // time, would hold the next one back.
    state().celWatch = CelWatch();
    tickWithThrottle(c.tps, 1000);
    // The time of the attempt is set when the read is asked for, so there is no need to wait for
    // the ECU's answer.
    EXPECT_EQ(model_->state().celWatch.lastAttempt.has_value(), c.reads) << c.name;
  }
}

TEST_F(AppModelCodes, ReadsAreThirtySecondsApart) {
  live();
  tickWithThrottle(0, 1000);
  tickWithThrottle(0, 1029.9);
  // 29.9 seconds have passed, so the second tick leaves the first attempt's time standing; at 1030
  // the full 30 are reached and a read is due.
  EXPECT_EQ(model_->state().celWatch.lastAttempt, 1000);
  tickWithThrottle(0, 1030);
  EXPECT_EQ(model_->state().celWatch.lastAttempt, 1030);
  ASSERT_TRUE(pumpUntil([&] { return model_->state().cel.has_value(); })) << "the simulated car's light";
}

TEST_F(AppModelCodes, NotLiveForgetsTheLight) {
  started();
  state().cel = light(true, 1);
  state().celWatch.misses = 1;
  model_->watchCheckEngineLight(nullptr);
  EXPECT_EQ(model_->state().cel, std::nullopt);
  // The miss count goes with the lamp, so a later session starts with no miss against it.
  EXPECT_EQ(model_->state().celWatch, CelWatch());
}

TEST_F(AppModelCodes, OnlyASlowOrMissingAnswerIsLogged) {
  const struct {
    double seconds;
    std::vector<std::string> lines;
  } cases[] = {
      {0.1, {}},
      {0.101, {"check engine light: the ECU took 101 ms to answer"}},
  };
  const std::shared_ptr<LoggerEngine> engine = live();
  for (const auto& c : cases) {
    std::promise<std::vector<std::string>> logged;
    // The job uses locals of this loop by reference. The get() below waits for set_value, its last
    // step, so they outlive its use of them.
    engine->submit([&](OpenPort* cable) {
      std::vector<std::string> written;
      // The read seems to take exactly the case's time, without waiting: the clock gives 0 at the
      // start and 0.1 or 0.101 at the end. The limit itself is not yet slow.
      const TwoReadingClock clock(0, c.seconds);
      AppModel::timeCheckEngineRead(*cable, clock, [&](std::string_view line) { written.emplace_back(line); });
      logged.set_value(written);
    });
    EXPECT_EQ(logged.get_future().get(), c.lines) << c.seconds;
  }
}

TEST_F(AppModelCodes, OneMissKeepsTheLampTheSecondClearsIt) {
  liveWithoutSession();
  model_->applyCheckEngineStatus(light(true, 2));
  model_->applyCheckEngineStatus(std::nullopt);
  // A single miss may be a lost answer, so the last known lamp stays.
  EXPECT_EQ(model_->state().cel, light(true, 2));
  // A default Status counts as a miss just as no answer does, and it is the second in a row.
  model_->applyCheckEngineStatus(DTC::Status{});
  EXPECT_EQ(model_->state().cel, std::nullopt);
}

TEST_F(AppModelCodes, AChangedCountDropsTheReportAndIsLoggedOnce) {
  liveWithoutSession();
  state().codes = DTC::Report{};
  model_->applyCheckEngineStatus(light(true, 1));
  EXPECT_TRUE(model_->state().codes) << "the first good read after a reset drops nothing";
  model_->applyCheckEngineStatus(light(true, 1));
  EXPECT_TRUE(model_->state().codes) << "an equal reading";
  // The count goes from 1 to 2, so the report no longer matches the car and is dropped. The equal
  // reading after it adds no log line.
  model_->applyCheckEngineStatus(light(true, 2));
  model_->applyCheckEngineStatus(light(true, 2));
  EXPECT_FALSE(model_->state().codes);
  EXPECT_EQ(lines(), (std::vector<std::string>{"check engine light: ON, the ECU reports 1 stored code",
                                               "check engine light: ON, the ECU reports 2 stored codes"}));
  model_->applyCheckEngineStatus(light(false, 0));
  EXPECT_EQ(lines().back(), "check engine light: off, the ECU reports 0 stored codes");
}

TEST_F(AppModelCodes, AReadingFromAReplacedSessionIsDropped) {
  const std::shared_ptr<LoggerEngine> engine = live();
  holdLoggerThread(*engine);
  // The read is asked for while the logger thread is held, so it is still waiting when the engine
  // is replaced.
  tickWithThrottle(0, 1000);
  std::atomic<bool> answered = false;
  engine->submit([&](OpenPort*) { answered = true; });  // jobs run in order: the light's answer is posted by then
  state().engine = LoggerEngine::make({});  // what a new CONNECT would have made
  release();
  ASSERT_TRUE(eventually([&] { return answered.load(); }));
  // Runs the answer on the model's side. It belongs to an engine that is no longer the model's, so
  // the lamp must stay unknown.
  fakes_.executor.runPending();
  EXPECT_EQ(model_->state().cel, std::nullopt);
  state().engine = engine;
}

// MARK: trouble codes

TEST_F(AppModelCodes, ReadingNeedsTheCar) {
  started();
  model_->readCodes();
  // The refusal is immediate, with no job to wait for.
  EXPECT_EQ(model_->state().codesNote, "Connect to the car first.");
  EXPECT_FALSE(model_->state().codesBusy);
}

TEST_F(AppModelCodes, AReadOnTheSimulatorBringsAReport) {
  live();
  // An old note is put there to show that a new read removes it at once, before the answer comes.
  state().codesNote = "Connect to the car first.";
  model_->readCodes();
  EXPECT_TRUE(model_->state().codesBusy);
  EXPECT_EQ(model_->state().codesNote, std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().codesBusy; }));
  EXPECT_TRUE(model_->state().codes);
}

TEST_F(AppModelCodes, AReportKnowsTheCarItWasReadFrom) {
  live();
  // Live, but nothing has been read yet.
  EXPECT_FALSE(model_->codesOfThisCar());
  model_->readCodes();
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().codesBusy; }));
  EXPECT_FALSE(model_->state().status.ecuID.empty());
  EXPECT_EQ(model_->state().codesEcuID, model_->state().status.ecuID);
  EXPECT_TRUE(model_->codesOfThisCar());

  state().status.ecuID = "4B12785207";  // another car
  EXPECT_FALSE(model_->codesOfThisCar());
  state().status.ecuID = model_->state().codesEcuID;
  // The ids match again here, so the phase alone makes the answer false.
  state().status.phase = LoggerEngine::Phase::idle();
  EXPECT_FALSE(model_->codesOfThisCar()) << "not live";
}

TEST_F(AppModelCodes, ClearingAsksFirstAndNoChangesNothing) {
  live();
  model_->clearCodes();  // unscripted: the default button, No
  EXPECT_EQ(fakes_.prompter.asked,
            (std::vector<std::string>{
                "yes/no: Clear the trouble codes?\n\nThis erases the stored codes and freeze frame and resets every "
                "readiness monitor. The check engine light goes off, and the car will not pass an emissions test "
                "until the monitors have run again. Permanent codes cannot be cleared by any tool."}));
  // After No, no clear was started.
  EXPECT_FALSE(model_->state().codesBusy);

  fakes_.prompter.yesNoAnswers = {true};
  model_->clearCodes();
  EXPECT_TRUE(model_->state().codesBusy);
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().codesBusy; }));
  EXPECT_EQ(model_->state().codesNote, "ECU acknowledged the clear (44).  Read back afterwards, below.");
  // The clear is followed by a new read, so a report is there at the end though none was read
  // before.
  EXPECT_TRUE(model_->state().codes);
}

// MARK: VERIFY

TEST_F(AppModelCodes, VerifyPressedTwiceRunsOnce) {
  const std::shared_ptr<LoggerEngine> engine = live();
  int finished = 0;
  QObject::connect(model_.get(), &AppModel::changed, [&](AppModel::Aspects aspects) {
    // Counts signals that find the run over, not runs; a second run would add to it.
    if (aspects.testFlag(AppModel::Aspect::verify) && !model_->state().verifyBusy) ++finished;
  });
  // Holds the thread so that the second press comes while the first run is still waiting.
  holdLoggerThread(*engine);
  model_->startVerify();
  model_->startVerify();
  release();
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().verifyBusy; }, 30));
  EXPECT_EQ(model_->state().verifyRows.size(), 7u);
  EXPECT_EQ(model_->state().verifyError, std::nullopt);
  // Gives a second run's results, if there were one, the chance to arrive before the count is
  // checked.
  for (int i = 0; i < 10; ++i) fakes_.executor.runPending();
  EXPECT_EQ(finished, 2) << "busy cleared once: the rows, then nothing more";
}

TEST_F(AppModelCodes, DisconnectEndsAPendingVerifyAtOnce) {
  const std::shared_ptr<LoggerEngine> engine = live();
  holdLoggerThread(*engine);
  model_->startVerify();
  model_->disconnect();
  // Busy ends while the logger thread is still held, so disconnect() does not wait for the queued
  // run to be answered.
  EXPECT_FALSE(model_->state().verifyBusy);
  release();
  ASSERT_TRUE(engine->wait(10));
  ASSERT_TRUE(pumpUntil([&] { return model_->state().verifyError.has_value(); }));
  // Once released, the thread ends and the waiting run is answered with this error, which arrives
  // after busy was cleared.
  EXPECT_EQ(model_->state().verifyError, "not connected to the car");
}

TEST_F(AppModelCodes, VerifyNeedsTheCar) {
  started();
  model_->startVerify();
  EXPECT_FALSE(model_->state().verifyBusy);
}

// MARK: min/max

TEST_F(AppModelCodes, ResetDuringAReplayEmptiesOnlyTheReplays) {
  const std::shared_ptr<LoggerEngine> engine = live();
  ASSERT_TRUE(pumpUntil([&] {
    // Ticks the model until extremes of the live session show in its state, so that the reset has
    // something to empty.
    model_->onTick();
    return !model_->state().ext.max.empty();
  }));
  state().replay = std::make_shared<ReplaySource>(
      home_.folder().write(data("pulls/pull.csv"), "Time (sec),RPM (rpm)\n0,1\n1,1\n"), std::vector<ParamDef>{});
  model_->resetMinMax();
  EXPECT_TRUE(model_->state().ext.max.empty());
  // Asked of the engine itself, because the model's copy is empty whichever record the reset had
  // reached.
  EXPECT_FALSE(engine->snapshot().extremes.max.empty()) << "the session's record stays";
  state().replay.reset();
}

}  // namespace
}  // namespace vantrel::test

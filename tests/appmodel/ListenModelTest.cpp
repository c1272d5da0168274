// Before Qt, whose `emit` keyword the simulated cable uses as a name.
#include "sim/SimEngine.h"
#include "sim/SimOpenPort.h"

#include "model/ListenModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "link/SerialPort.h"
#include "meters/ListenDecode.h"
#include "support/FakeOpenport.h"
#include "support/FakeUSBNodes.h"
#include "support/SimulatedECU.h"
#include "support/app/SettableClock.h"

namespace vantrel::test {
namespace {

using Phase = ListenModel::Phase;

// The extended flag leaves the id number as it is, which gives a frame that looks like engine
// speed but belongs to another id space.
CANFrame rpmFrame(int rpm, bool extended = false) {
  const auto data = ListenDecode::encodeFrame(rpm, 0, 0);
  return {0, ListenDecode::rpmID, extended, {data.begin(), data.end()}};
}

/// An engine-speed frame whose speed is beyond belief (bytes 2 and 3 read 0x3FFF).
CANFrame unbelievableFrame() { return {0, ListenDecode::rpmID, false, {0, 0, 0xFF, 0x3F, 0, 0, 0, 0}}; }

// A well-formed frame with another id: it counts as traffic and is neither an engine speed nor a
// rejected one.
CANFrame otherFrame() { return {0, 0x0D1, false, {0, 0, 0, 0, 0, 0, 0, 0}}; }

// The counters alone

TEST(ListenLive, CountsEveryFrameButTakesEngineSpeedOnlyFromStandardId140) {
  SettableClock clock;
  ListenModel::Live live(clock);
  live.frame(otherFrame());
  live.frame(rpmFrame(3000, true));  // extended 0x140
  live.frame(unbelievableFrame());
  live.frame({0, ListenDecode::rpmID, false, {1, 2, 3}});  // too short
  // Four frames came, but two were rejected: the unbelievable one and the short one. The other id
  // and the extended frame are simply not engine speed. Until a good frame arrives the speed reads
  // -1, which cannot be confused with a standing engine at 0.
  ListenModel::Live::Counts counts = live.counts();
  EXPECT_EQ(counts.frames, 4);
  EXPECT_EQ(counts.rpmFrames, 0);
  EXPECT_EQ(counts.rejected, 2);
  EXPECT_EQ(counts.rpm, -1);

  // Moves the clock so that the time stored with the speed can be told from the start value. The
  // status line later works out the age of the speed from such a time.
  clock.steady.set(1234.5);
  live.frame(rpmFrame(2750));
  counts = live.counts();
  EXPECT_EQ(counts.frames, 5);
  EXPECT_EQ(counts.rpmFrames, 1);
  EXPECT_EQ(counts.rpm, 2750);
  EXPECT_EQ(counts.rpmAt, 1234.5);
}

TEST(ListenLive, TheRateIsRecomputedOnlyOnceAWindowOfOneSecondHasPassed) {
  SettableClock clock;
  clock.steady.set(100);
  ListenModel::Live live(clock);
  // The window starts with the first frame, not with the construction, and that frame is counted
  // in it.
  live.frame(rpmFrame(1000));  // opens the window
  clock.steady.set(100.999);
  live.frame(rpmFrame(1000));
  EXPECT_EQ(live.counts().rate, 0);  // under a second: not yet
  clock.steady.set(101.0);
  live.frame(rpmFrame(1000));
  EXPECT_DOUBLE_EQ(live.counts().rate, 3.0);  // three frames over 1.0 s
  // The frame that closes a window is not counted again in the next one: one frame in the 4 s from
  // 101 to 105 gives 0.25.
  clock.steady.set(105.0);
  live.frame(rpmFrame(1000));
  EXPECT_DOUBLE_EQ(live.counts().rate, 0.25);  // the new window began at 101
}

TEST(ListenLive, EndsOtherThanItsOwnStopAreKeptAndResyncReplacesTheCount) {
  SettableClock clock;
  ListenModel::Live live(clock);
  live.event(CANSourceEvent::info("listening"));
  // "stopped" is the source's answer to being asked to stop, so it is not kept as a reason. Any
  // text kept here would make the model report that it stopped by itself.
  live.event(CANSourceEvent::ended("stopped"));
  EXPECT_EQ(live.counts().ended, std::nullopt);
  live.event(CANSourceEvent::resync(3));
  // The event carries the total so far, so 2 replaces 3 and the result is not 5.
  live.event(CANSourceEvent::resync(2));
  EXPECT_EQ(live.counts().lostSync, 2);
  live.event(CANSourceEvent::ended("cable disconnected"));
  EXPECT_EQ(live.counts().ended, "cable disconnected");
}

// The model over the logger model

class ListenModelTest : public AppModelFixture, public testing::Test {
 protected:
  // Ends LISTEN while everything it uses is still there: it points to the fixture's model_, and
  // its log callback writes into traces_. The body of this destructor runs before the members and
  // the base are destroyed.
  ~ListenModelTest() override { listen_.reset(); }

  // Starts the logger model first and then connects LISTEN to it. Settings the model should start
  // with must be written before this call. The log lines are copied into traces_, since a
  // string_view may not outlive the call.
  ListenModel& startListen() {
    start();
    listen_ = std::make_unique<ListenModel>(fakes_.clock, fakes_.executor);
    listen_->log = model_.get();
    listen_->sessionLog = [this](std::string_view line) { traces_.emplace_back(line); };
    return *listen_;
  }

  // Runs the event loop while it waits. That matters because the outcome of a start is delivered
  // on the main thread, and a plain wait would never see it.
  bool pumpUntilPhase(Phase phase, double timeout = 20) {
    return pumpUntil([&] { return listen_->phase() == phase; }, timeout);
  }

  /// Listening on the fake Openport, which sends nothing unless told to.
  ListenModel& listeningOnTheFakeCable() {
    // Names the fake cable in the settings, so no search for an adapter takes place.
    writeData("settings.txt", "openport=" + cable_.path() + "\n");
    ListenModel& listen = startListen();
    listen.start();
    EXPECT_TRUE(pumpUntilPhase(Phase::listening)) << listen.statusLine();
    return listen;
  }

  /// Sends `frames` over the fake cable and waits until LISTEN has counted them.
  void hear(const std::vector<CANFrame>& frames) {
    // Counts from the current total, so frames of an earlier call do not satisfy the wait. More
    // frames than were sent are accepted, because on a shared cable other traffic is counted too.
    const std::int64_t before = listen_->counts().frames;
    ASSERT_TRUE(cable_.sendRawFrames(frames));
    ASSERT_TRUE(eventually([&] { return listen_->counts().frames >= before + static_cast<std::int64_t>(frames.size()); }));
  }

  /// The status line after a tick `seconds` after LISTEN started.
  std::string statusAt(double seconds) {
    // Sets the time outright and does not add to it, so a test may also go back, as from 3.0 to
    // 2.0 below. The tick is needed because the line and the shown speed are brought up to date
    // there.
    fakes_.clock.steady.set(startedAt_ + seconds);
    listen_->tick();
    return listen_->statusLine();
  }

  // Compares whole lines, so a changed word or suffix counts as not traced.
  bool traced(const std::string& line) const { return std::ranges::find(traces_, line) != traces_.end(); }

  // Declared before listen_, so the cable outlives the model that has it open.
  FakeOpenport cable_;
  std::vector<std::string> traces_;
  std::unique_ptr<ListenModel> listen_;
  double startedAt_ = 1000;  // the settable clock's start
};

TEST_F(ListenModelTest, StartsOffWithTheIdleLine) {
  ListenModel& listen = startListen();
  EXPECT_EQ(listen.phase(), Phase::off);
  EXPECT_EQ(listen.statusLine(), "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car.");
  EXPECT_FALSE(listen.ticking());
  EXPECT_EQ(listen.screenSize(), (ListenModel::ScreenSize{1280, 720}));
}

TEST_F(ListenModelTest, TheSimulatorIsHeardWithItsWidebandAndStopsCleanly) {
  writeData("settings.txt", "simulate=yes\n");
  ListenModel& listen = startListen();
  listen.toggleListen();
  // The phase changes within the call, but the adapter is opened afterwards, so the listening
  // phase has to be waited for.
  EXPECT_EQ(listen.phase(), Phase::starting);
  EXPECT_EQ(listen.statusLine(), "Opening the adapter to receive only...");
  EXPECT_EQ(listen.sourceText(), "the simulator (no adapter, no car)");
  EXPECT_FALSE(listen.tapping());
  EXPECT_TRUE(listen.ticking());
  ASSERT_TRUE(pumpUntilPhase(Phase::listening)) << listen.statusLine();
  EXPECT_TRUE(traced("listen: starting - the simulator (no adapter, no car)"));
  EXPECT_TRUE(traced("listen: on - the simulator (no adapter, no car). Receive only: nothing is sent to the car and "
                     "the ECU is not asked for anything."));

  // Counting goes on without ticks, but rpm() gets its value from the tick that follows.
  ASSERT_TRUE(eventually([&] { return listen.counts().rpmFrames > 0; }));
  listen.tick();
  ASSERT_TRUE(listen.rpm());
  EXPECT_GE(*listen.rpm(), 0);
  EXPECT_EQ(listen.statusLine(), "Listening   |   the simulator (no adapter, no car)");
  // The simulator brings its own wideband, unlike the fake cable, where this status stays at "no
  // meter attached".
  EXPECT_NE(listen.meterStatus(), "no meter attached");

  listen.toggleListen();
  EXPECT_EQ(listen.phase(), Phase::off);
  // A stop by the button leaves no message, so the idle line returns and not one that begins with
  // "Stopped:". The measured values are cleared as well, so nothing old stays on the screen.
  EXPECT_EQ(listen.said(), "");
  EXPECT_EQ(listen.rpm(), std::nullopt);
  EXPECT_EQ(listen.afr(), std::nullopt);
  EXPECT_EQ(listen.statusLine(), "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car.");
  EXPECT_TRUE(traced("listen: off - stopped"));
  listen.tick();
  EXPECT_FALSE(listen.ticking());  // the tick ends itself
}

TEST_F(ListenModelTest, TheStatusLineFollowsTheBusAndTheAgeOfTheEngineSpeed) {
  ListenModel& listen = listeningOnTheFakeCable();
  const std::string suffix = "   |   the Openport at " + cable_.path() + ", receive-only raw CAN at 500 kbit/s";
  // Silence is reported from exactly 3 s after the start, and 2.9 is still within the patience
  // given to the bus.
  EXPECT_EQ(statusAt(2.9), "Listening..." + suffix);
  EXPECT_EQ(statusAt(3.0), "Listening, and the bus is silent. Is the ignition on?" + suffix);

  hear({otherFrame()});
  // The clock goes back to before the limit: a frame has come, but without engine speed the line
  // still waits until 3 s, and then gives a different reason than silence.
  EXPECT_EQ(statusAt(2.0), "Listening..." + suffix);
  EXPECT_EQ(statusAt(3.0),
            "Frames are arriving, but none with engine speed (CAN id 140). This car may not send it there." + suffix);

  // The three frames all arrive at 4 s, so the ages below are counted from there: at 5.0 the speed
  // is 1.0 s old and still shown, at 5.2 it is 1.2 s old and dropped.
  fakes_.clock.steady.set(startedAt_ + 4);
  hear({rpmFrame(2500), rpmFrame(3000, true), unbelievableFrame()});
  EXPECT_EQ(statusAt(4.5), "Listening   |   1 frame(s) not believed" + suffix);
  EXPECT_EQ(listen.rpm(), 2500);
  EXPECT_EQ(statusAt(5.0), "Listening   |   1 frame(s) not believed" + suffix);
  EXPECT_EQ(listen.rpm(), 2500);
  EXPECT_EQ(statusAt(5.2), "No engine speed for 1.2 s   |   1 frame(s) not believed" + suffix);
  EXPECT_EQ(listen.rpm(), std::nullopt);
  // Below ten seconds the age has one decimal, above it none: 16.4 - 4 = 12.4 is written as 12.
  EXPECT_EQ(statusAt(13.9), "No engine speed for 9.9 s   |   1 frame(s) not believed" + suffix);
  EXPECT_EQ(statusAt(16.4), "No engine speed for 12 s   |   1 frame(s) not believed" + suffix);
  // One frame from the first call and three from the second. One of these was not believed, which
  // is the count in the line above.
  EXPECT_EQ(listen.counts().frames, 4);
  EXPECT_EQ(listen.counts().rpmFrames, 1);  // the extended frame only counts as a frame
  EXPECT_EQ(listen.meterStatus(), "no meter attached");
}

TEST_F(ListenModelTest, TheRateIsShownFromHalfAFrameASecondAndLostSyncIsCounted) {
  ListenModel& listen = listeningOnTheFakeCable();
  const std::string suffix = "   |   the Openport at " + cable_.path() + ", receive-only raw CAN at 500 kbit/s";
  // The first frame opens the rate window at 10 s, and the second closes it at 11 s, which makes 2
  // a second.
  fakes_.clock.steady.set(startedAt_ + 10);
  hear({rpmFrame(900)});
  fakes_.clock.steady.set(startedAt_ + 11);
  hear({rpmFrame(900)});  // two frames over 1 s
  EXPECT_EQ(statusAt(11), "Listening   |   engine speed 2 times a second" + suffix);

  fakes_.clock.steady.set(startedAt_ + 13);
  hear({rpmFrame(900)});  // the window from 11 closes at 13: one frame over 2 s
  // Exactly at the limit, so the rate is still shown. %.0f rounds the tie 0.5 to the even digit,
  // hence the 0 in the text.
  EXPECT_DOUBLE_EQ(listen.counts().rate, 0.5);
  EXPECT_EQ(statusAt(13), "Listening   |   engine speed 0 times a second" + suffix);  // shown from 0.5, as %.0f
  fakes_.clock.steady.set(startedAt_ + 18);
  hear({rpmFrame(900)});  // one over 5 s
  // Below 0.5 the rate is left out of the line altogether, while the speed itself is fresh and
  // causes no complaint.
  EXPECT_DOUBLE_EQ(listen.counts().rate, 0.2);
  EXPECT_EQ(statusAt(18), "Listening" + suffix);

  // Hands the event straight to the counters, so no broken stream has to be produced on the cable.
  listen.live().event(CANSourceEvent::resync(4));
  EXPECT_EQ(statusAt(18), "Listening   |   the adapter's stream lost sync 4 time(s)" + suffix);
}

TEST_F(ListenModelTest, AnUnpluggedCableStopsListeningByItself) {
  ListenModel& listen = listeningOnTheFakeCable();
  cable_.unplug();
  ASSERT_TRUE(eventually([&] { return listen.counts().ended.has_value(); }));
  // The end is noted when the source reports it, but the phase changes only in the next tick. That
  // is why the test waits for the count first and then ticks.
  listen.tick();
  EXPECT_EQ(listen.phase(), Phase::off);
  EXPECT_EQ(listen.statusLine(), "Stopped: stopped by itself - cable disconnected");
  EXPECT_TRUE(traced("listen: off - stopped by itself - cable disconnected"));
}

TEST_F(ListenModelTest, WithoutAnOpenportTheStartFailsAtOnceWithoutATimer) {
  // A serial adapter of another make is no Openport, so LISTEN does not open it.
  const FakeUSBNodes nodes({{"/dev/ttyACM7", 0x16D0, 0x117E, "CANable"}});
  ListenModel& listen = startListen();
  listen.start();
  // Read without running the event loop: with no adapter to open, the start is refused within the
  // call. No timer is left running and no line is written to the log.
  EXPECT_EQ(listen.phase(), Phase::failed);
  EXPECT_EQ(listen.statusLine(),
            "No Tactrix Openport found. Plug it in (and take out its microSD card if it shows up as a disk).");
  EXPECT_FALSE(listen.ticking());
  EXPECT_TRUE(traces_.empty());
}

TEST_F(ListenModelTest, TheOpenportPathOfTheSettingsIsUsedBeforeAnyCandidate) {
  // A proper Openport is on offer here, but the path in the settings must still win. The object
  // has to stay in scope for the whole test to keep the fake node listed.
  const FakeUSBNodes nodes({{"/dev/ttyACM9", 0x0403, 0xCC4C, "Openport 2.0"}});
  ListenModel& listen = listeningOnTheFakeCable();
  EXPECT_EQ(listen.sourceText(), "the Openport at " + cable_.path() + ", receive-only raw CAN at 500 kbit/s");
}

TEST_F(ListenModelTest, ACableThatCannotOpenFailsTheStartWithItsReason) {
  writeData("settings.txt", "openport=/dev/ttyACM-none\n");
  ListenModel& listen = startListen();
  listen.start();
  // Unlike a missing adapter, this failure shows only once the port is opened, so it arrives
  // through the event loop and is traced.
  ASSERT_TRUE(pumpUntilPhase(Phase::failed));
  EXPECT_EQ(listen.statusLine(), "Could not listen: cannot open /dev/ttyACM-none: No such file or directory");
  EXPECT_TRUE(traced("listen: could not start - cannot open /dev/ttyACM-none: No such file or directory"));
}

TEST_F(ListenModelTest, AStopWhileStartingHasTheLateCompletionLetGoOfTheCable) {
  writeData("settings.txt", "openport=" + cable_.path() + "\n");
  ListenModel& listen = startListen();
  listen.start();
  // Called before the event loop has run, so the start is still under way and its completion is
  // yet to come.
  listen.stop("the logger was disconnected");
  EXPECT_EQ(listen.phase(), Phase::off);
  EXPECT_EQ(listen.statusLine(), "Stopped: the logger was disconnected");
  // The start's completion arrives late and changes nothing.
  ASSERT_TRUE(pumpUntil([&] { return fakes_.executor.pending() == 0 && traced("listen: off - the logger was disconnected"); }));
  fakes_.clock.sleep(1);
  // The condition is never true, so this just runs the loop for half a second and gives a late
  // completion the chance to do harm. The phase must still be off afterwards, and no "on" line may
  // have been written.
  pumpUntil([] { return false; }, 0.5);
  EXPECT_EQ(listen.phase(), Phase::off);
  EXPECT_FALSE(traced("listen: on - the Openport at " + cable_.path() +
                      ", receive-only raw CAN at 500 kbit/s. Receive only: nothing is sent to the car and the ECU is "
                      "not asked for anything."));
  // The cable was let go: it opens again.
  EXPECT_TRUE(eventually([&] {
    try {
      // Opening throws as long as the port is held, which counts as not yet, and the attempt is
      // repeated. The port closes again at the end of the block.
      SerialPort again(cable_.path(), 115200);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }));
}

TEST_F(ListenModelTest, AnOpenReplayRefusesTheStartUntilTheNextAcceptedOne) {
  writeData("settings.txt", "openport=" + cable_.path() + "\n");
  ListenModel& listen = startListen();
  // Any readable recording will do: it only has to put the model into a replay, which rules out
  // listening.
  writeData("pulls/pull-20240101-101010.csv", "Time (sec),RPM (rpm)\n0,1000\n1,2000\n2,3000\n");
  model_->openReplay(dataFolder() / "pulls" / "pull-20240101-101010.csv");
  ASSERT_TRUE(model_->state().replay) << model_->state().replayError.value_or("");
  listen.start();
  // The refusal is immediate and ends in the failed phase, so its message stays on the screen
  // until another start is accepted.
  EXPECT_EQ(listen.phase(), Phase::failed);
  EXPECT_EQ(listen.statusLine(), "Exit the replay first.");
  EXPECT_FALSE(listen.ticking());

  model_->closeReplay();
  listen.start();
  EXPECT_EQ(listen.phase(), Phase::starting);
  // The accepted start clears the refusal, so the old reason cannot show up beside the new state.
  EXPECT_EQ(listen.said(), "");
  ASSERT_TRUE(pumpUntilPhase(Phase::listening));
}

TEST_F(ListenModelTest, AWidebandThatWouldNotOpenFollowsTheStatusLineAndIsTraced) {
  writeData("settings.txt", "openport=" + cable_.path() + "\nwideband_port=/dev/ttyUSB-none\n");
  ListenModel& listen = startListen();
  listen.start();
  ASSERT_TRUE(pumpUntilPhase(Phase::listening));
  const std::string fault = "The wideband on /dev/ttyUSB-none would not open: cannot open /dev/ttyUSB-none: No such file or directory";
  // The fault of the meter is added at the end and does not stop LISTEN, which goes on with the
  // bus alone.
  EXPECT_EQ(statusAt(1), "Listening...   |   the Openport at " + cable_.path() +
                             ", receive-only raw CAN at 500 kbit/s   |   " + fault);
  EXPECT_TRUE(traced("listen: " + fault));
  EXPECT_EQ(listen.meterStatus(), "no meter attached");
}

// Sharing the logger's cable

TEST_F(ListenModelTest, OnTheSimulatorWithTheLoggerConnectedListenHearsTheEngineSpeedWithinTwoSeconds) {
  writeData("settings.txt", "simulate=yes\n");
  ListenModel& listen = startListen();
  // The logger must be connected before LISTEN starts, because the start then shares the adapter
  // and does not open one.
  ASSERT_TRUE(connect());
  ASSERT_TRUE(goesLive())
      << model_->state().status.message;

  listen.start();
  EXPECT_TRUE(listen.tapping());
  EXPECT_EQ(listen.sourceText(), "the logger's adapter (shared: the logger is asking the ECU itself)");
  EXPECT_TRUE(pumpUntil([&] { return listen.counts().rpmFrames > 0; }, 2))
      << listen.statusLine() << " after " << listen.counts().frames << " frames";
  // Frames may be counted before the start's completion reaches the main thread.
  ASSERT_TRUE(pumpUntilPhase(Phase::listening)) << listen.statusLine();
  listen.tick();
  EXPECT_EQ(listen.phase(), Phase::listening);
  ASSERT_TRUE(listen.rpm());
  EXPECT_GT(*listen.rpm(), 400);  // the simulated car idles at about 850 rpm, or revs higher
  // The logger's own requests keep the bus busy, so a line that speaks of silence would mean the
  // tap hears nothing.
  EXPECT_EQ(listen.statusLine().find("silent"), std::string::npos) << listen.statusLine();
  // The logger goes on reading the ECU while LISTEN taps its cable.
  const LoggerEngine& engine = *model_->state().engine;
  const auto sampledAt = [&] {
    // Before the first sample there is no latest one. -1 stands for that and is below the 0 that
    // the wait asks for.
    const std::optional<Sample> latest = engine.snapshot().latest;
    return latest ? latest->time : -1.0;
  };
  // Live is said before the first cycle ends: wait for the engine's first sample, then for another.
  ASSERT_TRUE(eventually([&] { return sampledAt() >= 0; })) << "the logger took no sample";
  const double before = sampledAt();
  EXPECT_TRUE(eventually([&] { return sampledAt() > before; }));
  listen.toggleListen();
  EXPECT_EQ(listen.phase(), Phase::off);
}

TEST_F(ListenModelTest, WhileTheLoggerRunsListenSharesItsCableUntilTheLoggerLetsGo) {
  ManualClock carClock;  // the simulated car idles
  const auto car = std::make_shared<SimOpenPort>(std::make_shared<SimEngine>(carClock.clock()));
  // Lets the fake cable answer like a car, without which the logger would not go live.
  cable_.setECU(simulatedECU(car));
  writeData("settings.txt", "openport=" + cable_.path() + "\nsensor_search=no\n");
  ListenModel& listen = startListen();
  ASSERT_TRUE(connect());
  ASSERT_TRUE(goesLive())
      << model_->state().status.message;
  listen.start();
  EXPECT_TRUE(listen.tapping());
  EXPECT_EQ(listen.sourceText(), "the logger's adapter (shared: the logger is asking the ECU itself)");
  // Waits for any end of the starting phase, not just the good one, so that a failed start is
  // reported at once with its status line and does not use up the 30 s.
  ASSERT_TRUE(pumpUntil([&] { return listen.phase() != Phase::starting; }, 30));
  ASSERT_EQ(listen.phase(), Phase::listening) << listen.statusLine();
  ASSERT_TRUE(eventually([&] { return model_->state().engine->canOpen(); }));
  // Sent as a raw frame beside the ECU's answers. The idling car would not give 1800, so this
  // value must have come through the tap.
  hear({rpmFrame(1800)});
  listen.tick();
  EXPECT_EQ(listen.rpm(), 1800);

  model_->state().engine->stop();
  // The engine has to be finished, not just asked to stop, before the tick that notices the
  // adapter is gone. LISTEN then stops as well and does not open the cable for itself.
  ASSERT_TRUE(model_->state().engine->wait(10));
  listen.tick();
  EXPECT_EQ(listen.phase(), Phase::off);
  EXPECT_FALSE(listen.tapping());
  EXPECT_EQ(listen.statusLine(), "Stopped: the logger let go of the adapter");
  EXPECT_TRUE(traced("listen: off - the logger let go of the adapter"));
}

}  // namespace
}  // namespace vantrel::test

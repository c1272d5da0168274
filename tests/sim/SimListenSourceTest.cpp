/*
 * Checks the simulated CAN source, which sends a pair of frames in each round from a thread of its
 * own. The fixture's manual clock freezes the engine, so the frames of a run carry the same data
 * apart from a counter, while the stamps and the pacing use real time. HeardCAN gathers frames,
 * events and thread names through the callbacks, and the tests stop the source before they look
 * into the frames.
 */
#include "sim/SimListenSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "meters/ListenDecode.h"
#include "sim/SimEngine.h"
#include "support/Eventually.h"
#include "support/HeardCAN.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"

namespace vantrel {
namespace {

class SimListenSourceTest : public testing::Test {
 protected:
  test::ManualClock clock;
  // Takes its time zero from the clock, which has to be declared first; clock.advance(8) then
  // means second 8 of the cycle.
  std::shared_ptr<SimEngine> engine = std::make_shared<SimEngine>(clock.clock());
  // Before the source: a round the thread is sending as a test ends still finds it.
  test::HeardCAN heard;
  SimListenSource source{engine};
};

TEST_F(SimListenSourceTest, DescribesItself) {
  EXPECT_EQ(source.description(), "the simulator (no adapter, no car)");
}

TEST_F(SimListenSourceTest, SendsTheSimulatorsEngineSpeedWithAnEmptyCompanionFrame) {
  clock.advance(8);  // mid-pull: 4496.87 rpm, accelerator 60 % (153 of 255)
  heard.attach(source);
  source.start();
  // Checked without waiting: the event is given before start() returns.
  EXPECT_EQ(heard.events(), std::vector{CANSourceEvent::info("listening to the simulator")});
  ASSERT_TRUE(heard.framesAtLeast(10));
  source.stop();

  const std::vector<CANFrame> frames = heard.frames();
  // Steps by pairs: an even index is the speed frame, the next one its companion.
  for (std::size_t at = 0; at + 1 < frames.size(); at += 2) {
    const CANFrame& speed = frames[at];
    const CANFrame& companion = frames[at + 1];
    SCOPED_TRACE(at);
    EXPECT_EQ(speed.id, 0x140u);
    EXPECT_FALSE(speed.extended);
    // Byte 0 is the accelerator on a scale of 0 to 255, byte 1 counts rounds modulo 16, and bytes
    // 2 and 3 are the rpm, low byte first.
    const std::vector<std::uint8_t> expected{153, static_cast<std::uint8_t>((at / 2) % 16), 0x91, 0x11, 0, 0, 0x0F, 0x01};
    EXPECT_EQ(speed.data, expected);  // 4497 is 0x1191
    EXPECT_EQ(companion.id, 0xD1u);
    EXPECT_FALSE(companion.extended);
    EXPECT_EQ(companion.data, std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(companion.timeUS, speed.timeUS);
    if (at >= 2) {
      EXPECT_GE(speed.timeUS, frames[at - 2].timeUS);
    }
  }
  // About 10 ms apart: a round never follows at once (the stamps are microseconds of the real clock).
  EXPECT_GE(frames[4].timeUS - frames[2].timeUS, 9000u);
  for (const std::string& thread : heard.threads()) EXPECT_EQ(thread, "listen sim");
}

TEST_F(SimListenSourceTest, AtIdleTheClosedThrottleBitsAreOff) {
  clock.advance(2);  // idle: 855.94 rpm, accelerator 1.8 % (5 of 255)
  heard.attach(source);
  source.start();
  ASSERT_TRUE(heard.framesAtLeast(1));
  source.stop();
  // 856 is 0x0358, sent low byte first, and the round counter starts at 0.
  EXPECT_EQ(heard.frames().front().data, (std::vector<std::uint8_t>{5, 0, 0x58, 0x03, 0, 0, 0x0F, 0x01}));
  EXPECT_EQ(ListenDecode::engineSpeed(heard.frames().front().data), 856);
}

TEST_F(SimListenSourceTest, StopEndsAtOnceAndTheFramesStop) {
  heard.attach(source);
  source.start();
  ASSERT_TRUE(heard.framesAtLeast(4));
  source.stop();
  EXPECT_EQ(heard.events().back(), CANSourceEvent::ended("stopped"));  // before stop returned
  // Waits for the thread itself to be gone before the count is taken.
  ASSERT_TRUE(test::waitUntilNoThreadNamed("listen sim"));
  const std::size_t count = heard.frames().size();
  EXPECT_EQ(count % 2, 0u);  // the last round was sent whole
  EXPECT_FALSE(test::eventually([&] { return heard.frames().size() > count; }, 0.1));
}

TEST_F(SimListenSourceTest, WithoutAFrameCallbackNothingIsSentAndStartingAgainResumes) {
  source.start();
  source.stop();
  heard.attach(source);
  source.start();
  ASSERT_TRUE(heard.framesAtLeast(2));
  source.stop();
  // One pair of events: the first run had no callbacks attached, and nothing of it is delivered
  // later.
  EXPECT_EQ(heard.events(), (std::vector{CANSourceEvent::info("listening to the simulator"),
                                         CANSourceEvent::ended("stopped")}));
}

TEST(SimListenSource, ASourceLetGoWhileListeningEndsItsThread) {
  auto source = std::make_unique<SimListenSource>(std::make_shared<SimEngine>());
  source->setOnFrame([](const CANFrame&) {});
  source->start();
  // No stop() comes first: the destructor alone must end the thread.
  source.reset();
  EXPECT_TRUE(test::waitUntilNoThreadNamed("listen sim"));
}

}  // namespace
}  // namespace vantrel

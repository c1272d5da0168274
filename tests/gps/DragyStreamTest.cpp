/*
 * Checks what the driver makes of the receiver's bytes once the handshake is done. Frames are sent
 * to FD02 whole, cut into pieces or with their ends missing, and the tests follow them into the
 * current fix, the measured rate, the status text and the statistics in the trace. They also cover
 * what the driver asks for when the stream is silent or too thin: a hot start or a lower rate.
 * Each test starts at the moment the challenge was answered, so the times it advances are counted
 * from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gps/DragyFixture.h"
#include "gps/NavPVT.h"
#include "sim/SimGPS.h"

namespace vantrel {
namespace {

using namespace dragy;
using test::NavPVT;

// The time between two messages at 25 Hz, in seconds; the 40 ms steps of the frames' time of week
// match it.
constexpr double fixInterval = 0.04;

// Starts every test linked, with the answer and the 25 Hz command already written. Two writes in
// the central's list therefore mean that the driver has sent nothing since.
class DragyStreamTest : public DragyGPSTest {
 protected:
  DragyStreamTest() {
    make();
    linkUp();
  }

  /// Whole NAV-PVT frames of a 3D fix with 14 satellites, one every 40 ms from `tow` on.
  void wholeFrames(int count, std::uint32_t tow = 302'418'000) {
    // Time moves on after each frame, so n frames use up n times 0.04 s.
    for (int i = 0; i < count; ++i) {
      stream(NavPVT::plausible(tow + 40 * i).frame());
      advance(fixInterval);
    }
  }
};

TEST_F(DragyStreamTest, SimulatedFramesCutAtRandomGiveTheFixAndRate) {
  // The fixed seed gives the same cuts on every run. A frame of 100 bytes falls into at least
  // three pieces of up to 40.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pieceLength(1, 40);
  std::uint32_t tow = 100'000;
  for (int i = 0; i < 100; ++i, tow += 40) {
    const UBX::Bytes frame = SimGPS::navPVTFrame(tow, 30);
    for (std::size_t at = 0; at < frame.size();) {
      const std::size_t length = std::min(pieceLength(random), frame.size() - at);
      // The pieces are queued without settling between them, so the driver has to join them in the
      // order they arrive.
      central->sendValue(meterID, "FD02", UBX::Bytes(frame.begin() + at, frame.begin() + at + length));
      at += length;
    }
    settle();
    advance(fixInterval);
  }
  EXPECT_EQ(gps->status(), "GPS: 14 sats, 25 Hz");
  EXPECT_NEAR(gps->currentRate(), 25, 0.5);
  ASSERT_TRUE(gps->currentFix());
  // The loop adds 40 once more after its last frame, hence the subtraction.
  EXPECT_EQ(gps->currentFix()->timeOfWeek, tow - 40);
  EXPECT_TRUE(gps->isFresh());

  // After 2 s without data the fix is stale and the rate drops to 0, though the link is still up.
  advance(2.0);
  EXPECT_FALSE(gps->isFresh());
  EXPECT_EQ(gps->currentRate(), 0);
  EXPECT_EQ(gps->status(), "GPS: waiting for the receiver…");
}

TEST_F(DragyStreamTest, FewerThan50WholeMessagesIn10SecondsAskFor10Hz) {
  wholeFrames(49);
  // 49 frames take 1.96 s, so this stops at 9.99 s and the next step reaches 10.01 s, past the
  // check.
  advance(10 - 49 * fixInterval - 0.01);
  EXPECT_EQ(central->writes().size(), 2u);
  advance(0.02);
  EXPECT_EQ(central->writes().back(), "write FD01 " + rate10Hz + " with response");
  EXPECT_TRUE(logged("49 pieces and 49 whole frames in 10 s: 25 Hz does not fit this link - asking for 10 Hz"));
}

TEST_F(DragyStreamTest, FiftyWholeMessagesIn10SecondsKeep25Hz) {
  // 50 is the lowest count that keeps 25 Hz: one message fewer, as in the test above, brings the
  // request for 10 Hz.
  wholeFrames(50);
  advance(10);
  EXPECT_EQ(central->writes().size(), 2u);
}

TEST_F(DragyStreamTest, ASilentReceiverGetsOneHotStartPerLink) {
  advance(3.9);
  EXPECT_EQ(central->writes().size(), 2u);
  advance(0.1);
  EXPECT_EQ(central->writes().back(), "write FD01 " + hotStart + " with response");
  EXPECT_EQ(gps->status(), "GPS: silent for 4 s - asked it to start navigating");
  advance(20);
  EXPECT_EQ(std::ranges::count(central->writes(), "write FD01 " + hotStart + " with response"), 1);

  // A new link may have its own hot start, so the total becomes two.
  central->drop(meterID);
  settle();
  central->advertise(meterID, -60);
  settle();
  advance(4);
  EXPECT_EQ(std::ranges::count(central->writes(), "write FD01 " + hotStart + " with response"), 2);
}

TEST_F(DragyStreamTest, BytesThatNeverDecodePointToTheTrace) {
  // Data did arrive, so the receiver is not silent and gets no hot start; the status points to the
  // trace instead.
  stream(UBX::Bytes(20, 0x55));
  advance(4);
  EXPECT_EQ(gps->status(), "GPS: data arriving but nothing decodes - pieces lost on the way (gps.log)");
  EXPECT_EQ(central->writes().size(), 2u);
}

TEST_F(DragyStreamTest, StatisticsLinesEverySecondThenEveryMinute) {
  const UBX::Bytes frame = NavPVT::plausible().frame();
  stream(UBX::Bytes(frame.begin(), frame.begin() + 60));  // a head, the rest lost
  // The other 40 bytes complete the frame, so the statistics show two pieces, 100 bytes, one head
  // and one whole message.
  stream(UBX::Bytes(frame.begin() + 60, frame.end()));
  advance(1);
  EXPECT_TRUE(logged("+1 s: FD02 2 pieces, 100 bytes -> 1 heads (0 rejected), 1 whole NAV-PVT, 1 whole frames in "
                     "all; fix 3, 14 sats, ±1.5 m, 0.00 mph"));
  advance(19);
  // The counters cover only the time since the previous line, so they are 0 here, while the fix
  // shown is still the last one received.
  EXPECT_TRUE(logged("+20 s: FD02 0 pieces, 0 bytes -> 0 heads (0 rejected), 0 whole NAV-PVT, 0 whole frames in "
                     "all; fix 3, 14 sats, ±1.5 m, 0.00 mph"));
  // After the line at 20 s the next is due a minute later, at 80 s, and then at 140 s.
  advance(59.9);
  EXPECT_EQ(countLogged("+80 s"), 0u);
  advance(0.1);
  EXPECT_EQ(countLogged("+80 s"), 1u);
  EXPECT_EQ(countLogged("+21 s"), 0u);
  advance(60);
  EXPECT_EQ(countLogged("+140 s"), 1u);

  central->drop(meterID);  // a lost link ends the chain
  settle();
  advance(120);
  EXPECT_EQ(countLogged("+200 s"), 0u);
}

TEST_F(DragyStreamTest, AHeadIsPublishedFirstThenWholeMessagesWin) {
  advance(0.2);
  stream(NavPVT::plausible(302'418'000).frame());
  EXPECT_TRUE(logged("first head 200 ms after the answer: fix 3, 14 sats"));
  EXPECT_EQ(countLogged("first "), 1u);
  EXPECT_EQ(countLogged("receiver: fix - -> 3; fix 3, 14 sats, ±1.5 m"), 1u);
  advance(0.1);
  stream(NavPVT::plausible(302'418'100).frame());
  // The second head was counted, but the whole message 0.1 s after the first was the fix.
  ASSERT_TRUE(gps->currentFix());
  // The speed accuracy is what tells the whole message's fix from the head's here.
  EXPECT_EQ(gps->currentFix()->speedAccuracyMPH, 0);
  EXPECT_EQ(countLogged("first "), 1u);
}

TEST_F(DragyStreamTest, FixTypeChangesAreLogged) {
  const std::uint8_t types[] = {0, 3, 3, 2};
  std::uint32_t tow = 302'418'000;
  for (const auto type : types) {
    // Byte 20 of the payload is the fix type. The repeated 3 is no change, so four frames give
    // three lines, the first starting from "-" because no fix came before it.
    stream(NavPVT::plausible(tow += 40).u8(20, type).frame());
    advance(0.5);  // heads give way to whole messages only within 0.25 s
  }
  EXPECT_EQ(countLogged("receiver: fix "), 3u);
  EXPECT_EQ(countLogged("receiver: fix - -> 0; fix 0, 14 sats"), 1u);
  EXPECT_EQ(countLogged("receiver: fix 0 -> 3; fix 3, 14 sats"), 1u);
  EXPECT_EQ(countLogged("receiver: fix 3 -> 2; fix 2, 14 sats"), 1u);
}

TEST_F(DragyStreamTest, StatusWithoutA3DFix) {
  // Byte 23 is the number of satellites; a fix type of 2 is not enough to count as a fix in the
  // status.
  stream(NavPVT::plausible().u8(20, 2).u8(23, 7).frame());
  EXPECT_EQ(gps->status(), "GPS: 7 sats, no fix yet");
}

TEST_F(DragyStreamTest, HeadsAloneGiveAWeakFixUntilPositionsGiveASpeed) {
  std::uint32_t tow = 302'418'000;
  for (int i = 0; i < 5; ++i, tow += 100) {
    const UBX::Bytes frame = NavPVT::plausible(tow).frame();
    // Only the first 60 bytes are sent, so no message is ever whole. One head has no speed to
    // offer, but positions 100 ms apart give one by the fifth.
    stream(UBX::Bytes(frame.begin(), frame.begin() + 60));
    advance(0.1);
    if (i == 0) {
      EXPECT_EQ(gps->status(), "GPS: 14 sats, WEAK FIX");
    }
  }
  EXPECT_TRUE(gps->status().ends_with(" Hz, speed from position")) << gps->status();
}

TEST(DragyFixDescription, SpeedOnlyWhenANumber) {
  // A new fix holds no number for its speed, so the description leaves the speed out; once set, it
  // is rounded to two decimals, 61.237 to 61.24.
  UBX::Fix fix;
  fix.fixType = 3;
  fix.satellites = 14;
  fix.horizontalAccuracyM = 1.2;
  EXPECT_EQ(DragyGPS::fixDescription(fix), "fix 3, 14 sats, ±1.2 m");
  fix.groundSpeedMPH = 61.237;
  EXPECT_EQ(DragyGPS::fixDescription(fix), "fix 3, 14 sats, ±1.2 m, 61.24 mph");
}

}  // namespace
}  // namespace vantrel

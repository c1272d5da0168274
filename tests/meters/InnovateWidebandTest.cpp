/*
 * Checks the Innovate decoder, which takes LM-1 packets and MTS packets from the same byte stream.
 * Tables of packets go through `expectDecodes`, which compares reading, status, frame count and
 * name after the last feed. A packet that reports a state instead of a lambda still counts as a
 * frame and ends freshness, but the figures of an earlier reading stay. The last test follows the
 * raw MTS words, which are kept apart from the reading.
 */
#include "meters/InnovateWideband.h"

#include <gtest/gtest.h>

#include "DecodeCases.h"
#include "support/ManualClock.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using test::DecodeCase;

// Expected when an MTS packet was accepted but none of its words gave a usable sensor; the frame
// still counts.
constexpr const char* noWideband = "MTS packets on this cable - no wideband in them (the MTX-D?)";

TEST(InnovateWideband, TheSimulatedMetersPacketAt14Point7) {
  // The low bit of 0x81 is worth 128 and 0x13 is 19, so the multiplier is 147, in tenths 14.7.
  // 0x03 and 0x74 give 3 x 128 + 116 = 500, and lambda is 500 / 1000 + 0.5 = 1.0. The ten zeros
  // are the five analogue inputs.
  const Bytes packet = {0x81, 0x13, 0x03, 0x74, 0x1E, 0x66, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(simLM1Packet(147, 14.7), packet);
  test::ManualClock clock;
  InnovateWideband decoder("sim", clock.clock());
  decoder.feed(packet);
  EXPECT_NEAR(decoder.lambda().value_or(0), 1.000, 1e-12);
  EXPECT_NEAR(decoder.afr().value_or(0), 14.7, 1e-12);
  EXPECT_TRUE(decoder.fresh());
  EXPECT_EQ(decoder.status(), "ok");
  EXPECT_EQ(decoder.name(), "LM-1");
  EXPECT_EQ(decoder.sensors(), 1);
}

// `lm1Packet` takes the function, the word and the multiplier. The function decides what the word
// means: 209 is 20.9 % as an O2 level, 529 shows as 52 % while warming up, with the fraction cut
// off, and 8 is a plain error number.
TEST(InnovateWideband, LM1Packets) {
  const Bytes good = simLM1Packet(147, 14.7);
  const Bytes rich = simLM1Packet(147, 11.76);  // lambda word 300
  // Word 0 would be lambda 0.500 but is refused as a reading, while word 1 gives 0.501. With a
  // multiplier of 50 the expected AFR is still 14.7 at lambda 1.0, so it does not follow the
  // packet's own multiplier. Input that forms no packet leaves the frame count at 0 and the name
  // at "Innovate".
  test::expectDecodes(
      WidebandKind::innovate,
      {
          {"the simulated meter's 14.7 AFR packet", {good}, 14.7, 1.0, true, "ok", 1, "LM-1"},
          {"garbage before and between packets",
           {ascii("noise") + good + Bytes{0x01, 0x7F, 0x00} + rich}, 11.76, 0.8, true, "ok", 2, "LM-1"},
          {"lambda word 0 is between states", {lm1Packet(0, 0)}, std::nullopt, std::nullopt, false,
           "lambda at the bottom of the scale (0.500): between states, not a reading", 1, "LM-1"},
          {"lambda word 1", {lm1Packet(0, 1)}, 14.7 * 0.501, 0.501, true, "ok", 1, "LM-1"},
          {"the largest lambda word", {lm1Packet(0, 8191)}, 14.7 * 8.691, 8.691, true, "ok", 1, "LM-1"},
          {"O2 level, no test against 100 % on the LM-1", {good, lm1Packet(1, 1500)}, 14.7, 1.0, false,
           "reading O2: 150.0 %", 2, "LM-1"},
          {"O2 level", {lm1Packet(1, 209)}, std::nullopt, std::nullopt, false, "reading O2: 20.9 %", 1, "LM-1"},
          {"free-air calibration", {lm1Packet(2, 0)}, std::nullopt, std::nullopt, false,
           "free-air calibration running", 1, "LM-1"},
          {"needs calibration", {lm1Packet(3, 0)}, std::nullopt, std::nullopt, false, "needs a free-air calibration",
           1, "LM-1"},
          {"warming up keeps the last reading", {good, lm1Packet(4, 529)}, 14.7, 1.0, false, "warming up, 52 %", 2,
           "LM-1"},
          {"heater calibration", {lm1Packet(5, 17)}, std::nullopt, std::nullopt, false, "heater calibration, 17", 1,
           "LM-1"},
          {"error code", {lm1Packet(6, 8)}, std::nullopt, std::nullopt, false, "error code 8", 1, "LM-1"},
          {"function 7", {lm1Packet(7, 3)}, std::nullopt, std::nullopt, false, "status 7", 1, "LM-1"},
          {"a multiplier below 50 is no packet", {lm1Packet(0, 500, 49)}, std::nullopt, std::nullopt, false,
           "waiting for the meter", 0, "Innovate"},
          {"a multiplier of 50 is one", {lm1Packet(0, 500, 50)}, 14.7, 1.0, true, "ok", 1, "LM-1"},
          {"a lambda byte of 0x40 or above is no packet",
           {Bytes{0x81, 0x13, 0x40, 0x74, 0x1E, 0x66} + Bytes(10, 0)}, std::nullopt, std::nullopt, false,
           "waiting for the meter", 0, "Innovate"},
      });
}

// In a chain the first usable sensor supplies the reading: words 400 and 600 give 0.9, not 1.1.
// Unlike on the LM-1, an O2 or warm-up word above 1000 (100 %) disqualifies the sensor, and the
// search moves on to the next one.
TEST(InnovateWideband, MTSPackets) {
  const Bytes aux = mtsAux(300) + mtsAux(700);
  // Used for the split case: the cut after three bytes falls behind the two header bytes and in
  // the middle of the first word.
  const Bytes chain = mtsPacket(mtsSensor(0, 500) + aux);
  // The word count in a header has its 128 in the low bit of the first byte, so 0xB3 0x81
  // announces 128 + 1 = 129 words, past the limit of 64. 0xB2 0x82 announces two words, but a byte
  // with the top bit set turns up too early, so the search resumes there.
  test::expectDecodes(
      WidebandKind::innovate,
      {
          {"one wideband and an aux word", {mtsPacket(mtsSensor(0, 500) + mtsAux(100))}, 14.7, 1.0, true, "ok", 1,
           "Innovate"},
          {"two widebands: the first reads", {mtsPacket(mtsSensor(0, 400) + mtsSensor(0, 600))}, 14.7 * 0.9, 0.9,
           true, "ok", 1, "Innovate x2"},
          {"an MTX-D alone", {mtsPacket(aux)}, std::nullopt, std::nullopt, false, noWideband, 1, "Innovate"},
          {"no wideband after a reading keeps its figures", {mtsPacket(mtsSensor(0, 500)), mtsPacket(aux)}, 14.7,
           1.0, false, noWideband, 2, "Innovate"},
          {"warming up at 100 %", {mtsPacket(mtsSensor(4, 1000))}, std::nullopt, std::nullopt, false,
           "warming up, 100 %", 1, "Innovate"},
          {"warming up above 100 % is no sensor", {mtsPacket(mtsSensor(4, 1001))}, std::nullopt, std::nullopt, false,
           noWideband, 1, "Innovate"},
          {"O2 above 100 % is no sensor, the next one reads",
           {mtsPacket(mtsSensor(1, 1001) + mtsSensor(0, 600))}, 14.7 * 1.1, 1.1, true, "ok", 1, "Innovate"},
          {"a sensor cut short by the packet's end is not counted", {mtsPacket(aux + Bytes{0x43, 0x13})},
           std::nullopt, std::nullopt, false, noWideband, 1, "Innovate"},
          {"a packet without data is skipped", {mtsPacket(mtsSensor(0, 500), false)}, std::nullopt, std::nullopt,
           false, "waiting for the meter", 0, "Innovate"},
          {"split over two feeds", {Bytes(chain.begin(), chain.begin() + 3), Bytes(chain.begin() + 3, chain.end())},
           14.7, 1.0, true, "ok", 1, "Innovate"},
          {"a header inside a broken payload is found",
           {Bytes{0xB2, 0x82, 0x01} + mtsPacket(mtsSensor(0, 500))}, 14.7, 1.0, true, "ok", 1, "Innovate"},
          {"more than 64 words is no packet", {Bytes{0xB3, 0x81} + mtsSensor(0, 500)}, std::nullopt, std::nullopt,
           false, "waiting for the meter", 0, "Innovate"},
          {"an LM-1 after an MTS chain names the LM-1", {mtsPacket(aux), simLM1Packet(147, 14.7)}, 14.7, 1.0, true,
           "ok", 2, "LM-1"},
      });
}

TEST(InnovateWideband, KeepsTheWordsOfTheLastMTSPacket) {
  test::ManualClock clock(20.0);
  InnovateWideband decoder("/dev/ttyUSB0", clock.clock());
  EXPECT_FALSE(decoder.mtsWords());
  // Minus infinity stands for "no packet yet", which makes the age infinite at any clock time.
  EXPECT_EQ(decoder.mtsAt(), -std::numeric_limits<double>::infinity());

  decoder.feed(mtsPacket(mtsAux(300) + mtsAux(1023) + mtsAux(0)));
  EXPECT_EQ(decoder.mtsWords(), std::vector<int>({300, 1023, 0}));
  EXPECT_EQ(decoder.mtsAt(), 20.0);
  EXPECT_EQ(decoder.mtsPackets(), 1);
  EXPECT_EQ(decoder.sensors(), 0);

  clock.advance(0.1);
  decoder.feed(mtsPacket(mtsSensor(0, 500) + mtsAux(512)));
  // The sensor's two words are words of the packet too.
  EXPECT_EQ(decoder.mtsWords(), std::vector<int>({403, 500, 512}));
  EXPECT_EQ(decoder.mtsAt(), 20.1);
  // Still 1 after a second packet: the count is not a running total over the decoder's life.
  EXPECT_EQ(decoder.mtsPackets(), 1);
  EXPECT_EQ(decoder.sensors(), 1);

  // LM-1 packets and packets without data leave the words alone.
  clock.advance(0.1);
  // The LM-1 packet is read as usual, but neither it nor the dataless packet may replace the three
  // words or move their time.
  decoder.feed(simLM1Packet(147, 14.7) + mtsPacket(mtsAux(5), false));
  EXPECT_EQ(decoder.mtsWords()->size(), 3u);
  EXPECT_EQ(decoder.mtsAt(), 20.1);
}

}  // namespace
}  // namespace vantrel

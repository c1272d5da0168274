// The meters that send only when asked: Ecotrons ALM and 14Point7 SLC.
#include <gtest/gtest.h>

#include <cmath>

#include "DecodeCases.h"
#include "meters/EcotronsWideband.h"
#include "meters/FourteenPoint7Wideband.h"
#include "support/ManualClock.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;

constexpr std::nullopt_t none = std::nullopt;
using Request = std::optional<std::vector<std::uint8_t>>;

// The fourth byte is the payload length, here 3 for 0x9C 0x0D 0x00. The last byte is the low byte
// of the sum of all bytes before it: 0x2A5 gives 0xA5.
const Bytes ecotronsRequest = {0x80, 0x8F, 0xEA, 0x03, 0x9C, 0x0D, 0x00, 0xA5};
// The SLC is asked with single characters, first for its identity and then for data.
const Request askId = Bytes{'1'};
const Request askData = Bytes{'7'};

// Lambda travels in thousandths, high byte first: 0x03 0xE8 is 1000, so 1.000. The scale runs from
// 0.500 to 2.000 with both ends included. A value outside it or a refusal counts as a frame and
// leaves the earlier figures alone, while a reply with a bad length, checksum or block counts as
// nothing.
TEST(EcotronsWideband, Replies) {
  const Bytes good = ecotronsLambda(1000);
  const int word800C = 45780;  // 45780 x 0.023438 - 273 = 799.99
  // Payload lengths 2 to 64 are accepted as frames, but a lambda reply needs at least 6 bytes. In
  // the 64-byte case the temperature word is 0, and 0 x 0.023438 - 273 shows as -273 C.
  test::expectDecodes(
      WidebandKind::ecotrons,
      {
          {"lambda 1.000 without a temperature", {good}, 14.7, 1.0, true, "ok", 1, "Ecotrons"},
          {"with the sensor temperature", {ecotronsLambda(850, word800C)}, 14.7 * 0.85, 0.85, true,
           "ok, sensor 800 C", 1, "Ecotrons"},
          {"lambda 0.500 and 2.000 read", {ecotronsLambda(500), ecotronsLambda(2000)}, 29.4, 2.0, true, "ok", 2,
           "Ecotrons"},
          {"lean beyond the scale", {good, ecotronsLambda(2500, word800C)}, 14.7, 1.0, false,
           "lambda 2.500, sensor 800 C: no reading", 2, "Ecotrons"},
          {"rich beyond the scale", {ecotronsLambda(499)}, none, none, false, "lambda 0.499: no reading", 1,
           "Ecotrons"},
          {"a refusal", {ecotronsReply({0x7F, 0x22})}, none, none, false, "the ALM refused the request (7F)", 1,
           "Ecotrons"},
          {"a refusal code in upper-case hexadecimal", {good, ecotronsReply({0x0A, 0x0D, 0, 0})}, 14.7, 1.0, false,
           "the ALM refused the request (0A)", 2, "Ecotrons"},
          {"length 1 is no frame", {ecotronsReply({0xE5})}, none, none, false, "waiting for the meter", 0, "Ecotrons"},
          {"length 65 is no frame", {ecotronsReply(Bytes{0xE5, 0x0D, 0x03, 0xE8} + Bytes(61, 0))}, none, none, false,
           "waiting for the meter", 0, "Ecotrons"},
          {"length 64 is a frame", {ecotronsReply(Bytes{0xE5, 0x0D, 0x03, 0xE8} + Bytes(60, 0))}, 14.7, 1.0, true,
           "ok, sensor -273 C", 1, "Ecotrons"},
          {"a bad checksum drops the frame", {Bytes{0x80, 0x8F, 0xEA, 0x06, 0xE5, 0x0D, 0x03, 0xE8, 0, 0, 0x00}}, none,
           none, false, "waiting for the meter", 0, "Ecotrons"},
          {"a data reply of another block is ignored", {ecotronsReply({0xE5, 0x0E, 0x03, 0xE8, 0, 0})}, none, none,
           false, "waiting for the meter", 0, "Ecotrons"},
          {"a lambda reply shorter than 6 is ignored", {ecotronsReply({0xE5, 0x0D, 0x03, 0xE8})}, none, none, false,
           "waiting for the meter", 0, "Ecotrons"},
          {"garbage before and between", {Bytes{0x80, 0x80, 0x8F, 0x00} + good + Bytes{0xEA, 0x13} + good}, 14.7, 1.0,
           true, "ok", 2, "Ecotrons"},
      });
}

// `silence` reads the clock, while `pollRequest` uses the time passed to it, so the test has to
// move both. A request is handed out once and clears the wish to ask.
TEST(EcotronsWideband, AsksAtFirstThenOnlyAfterASilenceTwoSecondsAfterTheLastRequest) {
  test::ManualClock clock(100.0);
  EcotronsWideband decoder("/dev/ttyUSB0", clock.clock());
  EXPECT_TRUE(decoder.wantAsk());
  EXPECT_EQ(decoder.pollRequest(100.0), Request(ecotronsRequest));
  EXPECT_EQ(decoder.askedAt(), 100.0);
  EXPECT_EQ(decoder.pollRequest(100.05), none);

  // Replies never bring the next request; only a silence does.
  decoder.feed(ecotronsLambda(1000));
  EXPECT_EQ(decoder.pollRequest(100.5), none);

  // Times a binary double holds exactly, so each age is exact on either side of 2 s.
  for (const double age : {1.0, 1.5, 1.75, 1.9921875}) {
    // The clock has to be set before `silence`, which compares it with the time of the last
    // request. 1.9921875 is 1/128 s short of the limit.
    clock.set(100.0 + age);
    decoder.silence();
    EXPECT_FALSE(decoder.wantAsk()) << "the last request is only " << age << " s old";
    EXPECT_EQ(decoder.pollRequest(100.0 + age), none) << age;
  }
  // The silence is reported even though it is too early to ask again.
  EXPECT_EQ(decoder.status(), "no data from the Ecotrons on /dev/ttyUSB0");

  clock.set(102.0);
  decoder.silence();
  EXPECT_TRUE(decoder.wantAsk());  // exactly 2 s
  EXPECT_EQ(decoder.pollRequest(102.0625), Request(ecotronsRequest));
  // The time kept is the one passed to `pollRequest`, not the clock's 102.0, and the next two
  // seconds count from it.
  EXPECT_EQ(decoder.askedAt(), 102.0625);
  EXPECT_EQ(decoder.pollRequest(103.0), none);
}

// Puts the identity in front of the data, because a new decoder takes the first answer for the
// device id. The identity does not count as a frame.
Bytes slc(std::uint8_t id, const Bytes& data) { return slcIdentity(id) + data; }

// Three checks apply to a data packet. A pump current outside -60 to 80, or one that is not a
// number, means it is no packet at all, so the buffer is dropped and no frame counted. A status
// code outside 113 to 187 counts as a frame but reports the temperature. Last, a lambda beyond the
// scale is shown in the status and not taken as a reading, as with 2.250 from Ip 40.
TEST(FourteenPoint7Wideband, Answers) {
  const Bytes good = slcData(0.0f);
  test::expectDecodes(
      WidebandKind::fourteenPoint7,
      {
          {"the device id", {slcIdentity(6, 2, 14)}, none, none, false, "SLC PP2 (hw 2, fw 14): reading", 0, "SLC PP2"},
          {"DIY2", {slcIdentity(5, 1, 3)}, none, none, false, "SLC DIY2 (hw 1, fw 3): reading", 0, "SLC DIY2"},
          {"a device id the decoder does not know", {slcIdentity(9)}, none, none, false,
           "not an SLC Pure Plus 2 / DIY2 (device id 9)", 0, "14Point7"},
          {"Ip 0 on a PP2", {slc(6, good)}, 14.7 * 0.9966, 0.9966, true, "ok, Ip 0.00", 1, "SLC PP2"},
          {"Ip 0 on a PP2.1", {slc(7, good)}, 14.7 * 1.013, 1.013, true, "ok, Ip 0.00", 1, "SLC PP2.1"},
          {"rich", {slc(6, slcData(-10.0f))}, 14.7 * 0.930572, 0.930572, true, "ok, Ip -10.00", 1, "SLC PP2"},
          {"lean", {slc(5, slcData(1.0f))}, 14.7 * 1.0147716954759536, 1.0147716954759536, true, "ok, Ip 1.00", 1,
           "SLC DIY2"},
          {"lean beyond 2.0", {slc(6, good), slcData(40.0f)}, 14.7 * 0.9966, 0.9966, false,
           "lambda 2.250 from Ip 40.00: no reading", 2, "SLC PP2"},
          {"the oxygen fraction at its top", {slc(6, slcData(80.0f))}, none, none, false,
           "lambda 207.300 from Ip 80.00: no reading", 1, "SLC PP2"},
          {"too cold", {slc(6, slcData(0.0f, 112))}, none, none, false, "sensor too cold (code 112)", 1, "SLC PP2"},
          {"too hot", {slc(6, slcData(0.0f, 188))}, none, none, false, "sensor too hot (code 188)", 1, "SLC PP2"},
          {"status 113 and 187 read", {slc(6, slcData(0.0f, 113)), slcData(0.0f, 187)}, 14.7 * 0.9966, 0.9966, true,
           "ok, Ip 0.00", 2, "SLC PP2"},
          {"a current out of range is no packet", {slc(6, slcData(80.5f))}, none, none, false,
           "not an SLC data packet (Ip 80.5)", 0, "SLC PP2"},
          {"below -60", {slc(6, slcData(-60.25f))}, none, none, false, "not an SLC data packet (Ip -60.25)", 0,
           "SLC PP2"},
          {"not a number", {slc(6, slcData(std::nanf("")))}, none, none, false, "not an SLC data packet (Ip nan)", 0,
           "SLC PP2"},
          {"a wrong packet drops what came after it", {slc(6, slcData(99.0f) + good)}, none, none, false,
           "not an SLC data packet (Ip 99)", 0, "SLC PP2"},
      });
}

TEST(FourteenPoint7Wideband, PumpCurrentToLambda) {
  EXPECT_DOUBLE_EQ(FourteenPoint7Wideband::lambda(6, 0), 0.9966);
  // Model 0, the value before an identity is accepted, uses the same curve as model 6.
  EXPECT_DOUBLE_EQ(FourteenPoint7Wideband::lambda(0, 0), 0.9966);
  EXPECT_DOUBLE_EQ(FourteenPoint7Wideband::lambda(7, 0), 1.013);
  // Below -57 the curve stays at its end.
  EXPECT_DOUBLE_EQ(FourteenPoint7Wideband::lambda(6, -59), FourteenPoint7Wideband::lambda(6, -57));
  // The value at the end of the curve, which the equality above also gives for -59.
  EXPECT_NEAR(FourteenPoint7Wideband::lambda(6, -57), 0.69235908, 1e-9);
  EXPECT_NEAR(FourteenPoint7Wideband::lambda(7, -10), 0.942037, 1e-9);
  EXPECT_NEAR(FourteenPoint7Wideband::lambda(7, 10), 1.1767930680940488, 1e-12);
  // Past the top of the oxygen fraction the largest lambda of each set.
  EXPECT_NEAR(FourteenPoint7Wideband::lambda(6, 80), (0.209 / 3 + 1) / (1 - 4.76 * 0.209), 1e-9);
  EXPECT_NEAR(FourteenPoint7Wideband::lambda(7, 80), (0.2095 / 3 + 1) / (1 - 4.77 * 0.2095), 1e-9);
  // At 79 the cap already holds, so a higher current changes nothing.
  EXPECT_DOUBLE_EQ(FourteenPoint7Wideband::lambda(6, 79), FourteenPoint7Wideband::lambda(6, 80));

  // At most three decimals, with trailing zeros removed. Only zeros behind the point may go:
  // 100.0004 becomes "100", not "1", and -60 keeps its zero.
  EXPECT_EQ(FourteenPoint7Wideband::ipText(1.5), "1.5");
  EXPECT_EQ(FourteenPoint7Wideband::ipText(-60), "-60");
  EXPECT_EQ(FourteenPoint7Wideband::ipText(0.12345), "0.123");
  EXPECT_EQ(FourteenPoint7Wideband::ipText(100.0004), "100");
  EXPECT_EQ(FourteenPoint7Wideband::ipText(std::nan("")), "nan");
  EXPECT_EQ(FourteenPoint7Wideband::ipText(-std::numeric_limits<double>::infinity()), "-inf");
}

// One request is out at a time. An answer ends the wait, and the next request follows a short
// pause counted from the answer: 0.0625 s is too soon, 0.125 s is enough. Without an answer the
// same request is repeated after 1 s.
TEST(FourteenPoint7Wideband, AsksForTheIdThenForDataAtTheMetersPace) {
  test::ManualClock clock(10.0);
  FourteenPoint7Wideband decoder("/dev/ttyACM0", clock.clock());
  EXPECT_EQ(decoder.pollRequest(10.0), askId);
  EXPECT_TRUE(decoder.awaiting());
  EXPECT_EQ(decoder.pollRequest(10.5), none);
  EXPECT_EQ(decoder.pollRequest(10.9375), none);
  EXPECT_EQ(decoder.pollRequest(11.0), askId);  // unanswered for 1 s: asked again
  EXPECT_EQ(decoder.askedAt(), 11.0);

  clock.set(11.25);
  decoder.feed(slcIdentity(6));
  EXPECT_FALSE(decoder.awaiting());
  EXPECT_EQ(decoder.answeredAt(), 11.25);
  EXPECT_EQ(decoder.model(), 6);
  EXPECT_EQ(decoder.pollRequest(11.3125), none);  // 0.0625 s after the answer
  EXPECT_EQ(decoder.pollRequest(11.375), askData);
  // The data request from 11.375 is still unanswered and not yet 1 s old, so nothing is sent.
  EXPECT_EQ(decoder.pollRequest(11.5), none);

  clock.set(11.5);
  decoder.feed(slcData(0.0f));
  EXPECT_TRUE(decoder.fresh());
  EXPECT_EQ(decoder.pollRequest(11.5625), none);
  // The answer at 11.5 plus 0.125 s. Data is asked for again, as the identity is needed just once.
  EXPECT_EQ(decoder.pollRequest(11.625), askData);
}

TEST(FourteenPoint7Wideband, AWrongIdIsAskedAgain) {
  test::ManualClock clock(10.0);
  FourteenPoint7Wideband decoder("/dev/ttyACM0", clock.clock());
  EXPECT_EQ(decoder.pollRequest(10.0), askId);
  // Id 3 is not a known model. The good identity behind it must not be used, since the bytes after
  // a wrong answer cannot be trusted to start at a packet boundary.
  decoder.feed(slcIdentity(3) + slcIdentity(6));  // the rest after a wrong id is dropped
  EXPECT_EQ(decoder.model(), 0);
  EXPECT_EQ(decoder.bufferedBytes(), 0u);
  // The wrong answer ended the wait too, so the question is repeated after 0.125 s and not after 1
  // s.
  EXPECT_EQ(decoder.pollRequest(10.125), askId);
  decoder.feed(slcIdentity(7));
  EXPECT_EQ(decoder.model(), 7);
  EXPECT_EQ(decoder.pollRequest(10.25), askData);
}

// The model survives a silence, so the status still names the SLC PP2 and the decoder goes on
// asking for data, not for the identity.
TEST(FourteenPoint7Wideband, ASilenceDropsThePartialAnswerAndTheOutstandingRequest) {
  test::ManualClock clock(10.0);
  FourteenPoint7Wideband decoder("/dev/ttyACM0", clock.clock());
  decoder.feed(slcIdentity(6));
  EXPECT_EQ(decoder.pollRequest(10.25), askData);
  // Too few bytes for a data packet, so they wait in the buffer. Left there, they would become the
  // front of the next answer and shift its fields.
  decoder.feed(Bytes(10, 0x42));
  EXPECT_EQ(decoder.bufferedBytes(), 10u);

  clock.set(11.0);
  decoder.silence();
  EXPECT_EQ(decoder.status(), "no data from the SLC PP2 on /dev/ttyACM0");
  EXPECT_EQ(decoder.bufferedBytes(), 0u);
  EXPECT_FALSE(decoder.awaiting());
  // The request from 10.25 is 0.75 s old; had it stayed outstanding, nothing would be sent until
  // 11.25.
  EXPECT_EQ(decoder.pollRequest(11.0), askData);  // at once, not 1 s after the lost request

  decoder.feed(slcData(-10.0f));
  EXPECT_NEAR(decoder.lambda().value_or(0), 0.930572, 1e-9);

  // A failed request replaces the status at once, even right after a good reading, and `good`
  // turns false.
  decoder.askFailed("serial port is closed");
  EXPECT_EQ(decoder.status(), "could not ask the SLC PP2: serial port is closed");
  EXPECT_FALSE(decoder.good());
}

}  // namespace
}  // namespace vantrel

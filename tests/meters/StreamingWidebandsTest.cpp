// The meters that stream binary frames by themselves: PLX, Zeitronix, Tech Edge and APSX.
#include <gtest/gtest.h>

#include "DecodeCases.h"
#include "meters/TechEdgeWideband.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;

// Stands in the tables below for an AFR or lambda that has never been read.
constexpr std::nullopt_t none = std::nullopt;

// Builds record bytes without the start and stop bytes, so a test can wrap more of them than a
// packet may hold. The instance runs from 0 to count - 1, which makes each record a module of its
// own at the same address.
Bytes records(int count, int address) {
  Bytes all;
  for (int i = 0; i < count; ++i) all += plxRecord(address, i, 100);
  return all;
}

TEST(PLXWideband, Packets) {
  // In the first row below the data word is split into six-bit halves: 0x01 and 0x38 give 1 x 64 +
  // 56 = 120, which reads as lambda 1.0.
  const Bytes good = plxPacket({plxRecord(0, 0, 120)});
  // A row gives its label, the feeds in order, then the expected AFR, lambda, good, status, frame
  // count and name. Address 0 is the wideband; a chain of other addresses counts as a frame but
  // gives no figures. Word 4095 reads 11.60, which is 3975 steps of 1/375 above the 1.0 of word
  // 120. That frame is counted and turns good off, while the figures of the frame before it stay.
  // A dropped packet leaves the count alone.
  test::expectDecodes(
      WidebandKind::plx,
      {
          {"a wideband record with data word 120", {Bytes{0x80, 0x00, 0x00, 0x00, 0x01, 0x38, 0x40}}, 14.7, 1.0, true,
           "ok", 1, "PLX"},
          {"the first wideband record counts",
           {plxPacket({plxRecord(2, 0, 500), plxRecord(0, 0, 120), plxRecord(0, 1, 200)})}, 14.7, 1.0, true, "ok", 1,
           "PLX"},
          {"lambda 0.5 to 2.0 reads", {plxPacket({plxRecord(0, 0, plxLambdaWord(2.0))})}, 29.4, 2.0, true, "ok", 1,
           "PLX"},
          {"free air", {good, plxPacket({plxRecord(0, 0, 4095)})}, 14.7, 1.0, false,
           "lambda 11.60: free air or no sensor", 2, "PLX"},
          {"no wideband on the chain", {plxPacket({plxRecord(1, 0, 300), plxRecord(64, 0, 10)})}, none, none, false,
           "PLX chain without a wideband (2 module(s))", 1, "PLX"},
          {"a packet without records is not counted", {Bytes{0x80, 0x40}}, none, none, false, "waiting for the meter",
           0, "PLX"},
          {"32 records are a chain", {Bytes{0x80} + records(32, 3) + Bytes{0x40}}, none, none, false,
           "PLX chain without a wideband (32 module(s))", 1, "PLX"},
          {"a 33rd record drops the packet", {Bytes{0x80} + records(33, 3) + Bytes{0x40}}, none, none, false,
           "waiting for the meter", 0, "PLX"},
          {"a start byte inside starts again", {Bytes{0x80} + plxRecord(1, 0, 1) + good}, 14.7, 1.0, true, "ok", 1,
           "PLX"},
          {"a byte above 0x3F inside a record drops the packet",
           {Bytes{0x80, 0x00, 0x00, 0x00, 0x01, 0x78, 0x40}}, none, none, false, "waiting for the meter", 0, "PLX"},
          {"a byte above 0x3F between records drops the packet",
           {Bytes{0x80} + plxRecord(0, 0, 120) + Bytes{0x41, 0x40}}, none, none, false, "waiting for the meter", 0,
           "PLX"},
          {"garbage before and between", {Bytes{0x41, 0x7F, 0x00, 0x40} + good + Bytes{0x3F, 0xFF} + good}, 14.7, 1.0,
           true, "ok", 2, "PLX"},
      });
}

TEST(ZeitronixWideband, Packets) {
  // The byte is the AFR times ten, so 147 reads 14.7, and lambda is that over 14.7.
  const Bytes good = zeitronixPacket(147);
  // The bounds 95 and 210 still read, while 94 and 211 do not. Zero is also below the range but
  // has a message of its own, for a meter still warming up. Rejected packets count as frames all
  // the same, so a meter that sends only faults is not taken for a silent one.
  test::expectDecodes(
      WidebandKind::zeitronix,
      {
          {"AFR byte 147", {good}, 14.7, 1.0, true, "ok", 1, "Zeitronix"},
          {"AFR byte 95", {zeitronixPacket(95)}, 9.5, 9.5 / 14.7, true, "ok", 1, "Zeitronix"},
          {"AFR byte 210", {zeitronixPacket(210)}, 21.0, 21.0 / 14.7, true, "ok", 1, "Zeitronix"},
          {"AFR byte 94", {good, zeitronixPacket(94)}, 14.7, 1.0, false, "AFR byte 94 outside the meter's 9.5-21.0", 2,
           "Zeitronix"},
          {"AFR byte 211", {zeitronixPacket(211)}, none, none, false, "AFR byte 211 outside the meter's 9.5-21.0", 1,
           "Zeitronix"},
          {"warming up", {zeitronixPacket(0)}, none, none, false, "no reading yet (warming up?)", 1, "Zeitronix"},
          {"garbage before and between", {Bytes{0x01, 0x02, 0x00, 0x01, 0x03, 0xFF} + good + Bytes{0x02} + good},
           14.7, 1.0, true, "ok", 2, "Zeitronix"},
      });
}

TEST(TechEdgeWideband, Frames) {
  // 0x1000 is 4096, and 4096 / 8192 + 0.5 gives lambda 1.0. The arguments after the word are the
  // sensor state, the heater state and an offset that spoils the checksum.
  const Bytes good = techEdgeFrame(0x1000);
  // 0x3000 is 2.0 and still reads; 0x3001 is a hair above and is refused, though its message
  // rounds to 2.00. A heater fault wins over a sensor state that would read. A bad checksum
  // differs from these faults: the frame is not counted, and the reading before it stays good. In
  // the row of three frames the last one decides, so 0x0800, lambda 0.75, does not show.
  test::expectDecodes(
      WidebandKind::techedge,
      {
          {"lambda word 0x1000", {good}, 14.7, 1.0, true, "ok", 1, "Tech Edge"},
          {"lambda word 0 reads 0.5", {techEdgeFrame(0)}, 7.35, 0.5, true, "ok", 1, "Tech Edge"},
          {"lambda word 0x3000 reads 2.0", {techEdgeFrame(0x3000)}, 29.4, 2.0, true, "ok", 1, "Tech Edge"},
          {"just above 2.0", {techEdgeFrame(0x3001)}, none, none, false, "lambda 2.00: free air", 1, "Tech Edge"},
          {"the upper scale", {good, techEdgeFrame(0x9000)}, 14.7, 1.0, false, "lambda 5.00: free air", 2,
           "Tech Edge"},
          {"a bad checksum changes nothing", {good, techEdgeFrame(0x0800, 3, 0, -1)}, 14.7, 1.0, true, "ok", 1,
           "Tech Edge"},
          {"heater shorted", {techEdgeFrame(0x1000, 3, 3)}, none, none, false, "heater shorted", 1, "Tech Edge"},
          {"heater FET", {techEdgeFrame(0x1000, 3, 5)}, none, none, false, "heater FET failure", 1, "Tech Edge"},
          {"heater open", {techEdgeFrame(0x1000, 3, 4)}, none, none, false, "heater open circuit: no sensor", 1,
           "Tech Edge"},
          {"sensor off", {techEdgeFrame(0x1000, 0)}, none, none, false, "sensor off", 1, "Tech Edge"},
          {"looking for the sensor", {techEdgeFrame(0x1000, 1)}, none, none, false, "looking for the sensor", 1,
           "Tech Edge"},
          {"heating up", {good, techEdgeFrame(0x1000, 2)}, 14.7, 1.0, false, "sensor heating up", 2, "Tech Edge"},
          {"configuring", {techEdgeFrame(0x1000, 4)}, none, none, false, "configuring", 1, "Tech Edge"},
          {"sensor states 5, 6 and 7 read",
           {techEdgeFrame(0x0800, 5), techEdgeFrame(0x0800, 6), techEdgeFrame(0x1000, 7)}, 14.7, 1.0, true, "ok", 3,
           "Tech Edge"},
          {"garbage before and between", {Bytes{0xA5, 0x00, 0x5A, 0x00} + good + Bytes{0x13} + good}, 14.7, 1.0, true,
           "ok", 2, "Tech Edge"},
      });
}

// The conversion alone has no free-air limit, so it returns values that the decoder refuses.
TEST(TechEdgeWideband, LambdaWord) {
  EXPECT_DOUBLE_EQ(TechEdgeWideband::lambda(0x1000), 1.0);
  EXPECT_DOUBLE_EQ(TechEdgeWideband::lambda(0), 0.5);
  // The last word of the lower scale, just under 5.0. At 0x9000 that formula would give 36864 /
  // 8192 + 0.5 = 5.0 too, so the scales meet without a jump.
  EXPECT_DOUBLE_EQ(TechEdgeWideband::lambda(0x8FFF), 0.5 + 0x8FFF / 8192.0);
  EXPECT_DOUBLE_EQ(TechEdgeWideband::lambda(0x9000), 5.0);
  // 0x80 words above 0x9000 add a whole 1.0, where the lower scale needs 0x2000 for the same.
  EXPECT_DOUBLE_EQ(TechEdgeWideband::lambda(0x9080), 6.0);
}

TEST(APSXWideband, Bytes) {
  // There is no framing, so each byte is judged by itself, and 90 and 200 are the outermost that
  // read. Unlike a Zeitronix packet out of range, a byte out of range is not counted: after 147
  // and 89 the count is 1, good is off and 14.7 stays. In the last row 0 and 255 fall out, 150 and
  // 130 count, and the latest gives 13.0.
  test::expectDecodes(
      WidebandKind::apsx,
      {
          {"AFR x 10", {Bytes{147}}, 14.7, 1.0, true, "ok", 1, "APSX"},
          {"byte 90", {Bytes{90}}, 9.0, 9.0 / 14.7, true, "ok", 1, "APSX"},
          {"byte 200", {Bytes{200}}, 20.0, 20.0 / 14.7, true, "ok", 1, "APSX"},
          {"byte 89 is a fault and no frame", {Bytes{147, 89}}, 14.7, 1.0, false, "byte 89 outside 9.0-20.0 AFR", 1,
           "APSX"},
          {"byte 201", {Bytes{201}}, none, none, false, "byte 201 outside 9.0-20.0 AFR", 0, "APSX"},
          {"every byte is a step", {Bytes{0, 255, 150}, Bytes{130}}, 13.0, 13.0 / 14.7, true, "ok", 2, "APSX"},
      });
}

}  // namespace
}  // namespace vantrel

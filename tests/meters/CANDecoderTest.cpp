// The CAN wideband layouts: the table, the look-ups by key and by heard identifier, and every
// layout's decoding, edges pinned from both sides.
#include "meters/CANDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "meters/CANFormat.h"

namespace vantrel {
namespace {

// These two differ only in the flag for a 29-bit identifier, which is part of a frame's identity:
// 0x180 as an 11-bit identifier is not the AEMnet 0x180.
CANFrame standard(std::uint32_t id, std::vector<std::uint8_t> data) { return {0, id, false, std::move(data)}; }
CANFrame extended(std::uint32_t id, std::vector<std::uint8_t> data) { return {0, id, true, std::move(data)}; }

// Throws on an unknown key, so a mistyped key in a table fails its test with the key named instead
// of reading an empty optional.
CANFormat format(std::string_view key) {
  const auto found = CANFormat::forKey(key);
  if (!found) throw std::logic_error("no format " + std::string(key));
  return *found;
}

// The order matters to these tests, which reach entries by index: 0 is aem, 6 ecotrons and 9
// rusefi. Inserting or moving a layout means updating those places as well.
TEST(CANFormat, TableListsTheTenLayoutsInOrder) {
  EXPECT_EQ(CANFormat::keyList(), "aem, haltech, ecumaster, spartan, link, motec, ecotrons, zeitronix, bosch, rusefi");
  EXPECT_EQ(CANFormat::keys().size(), 10u);
  // Compares a whole entry: key, display name, devices, rate in kbit/s, default identifier and the
  // 29-bit flag.
  EXPECT_EQ(CANFormat::all[0],
            (CANFormat{"aem", "AEMnet",
                       "AEM X-Series (30-0300, 30-0310, 30-0334...); Ballenger AFR500v3CAN in its AEMnet preset", 500,
                       0x180, true}));
  EXPECT_EQ(CANFormat::all[6], (CANFormat{"ecotrons", "Ecotrons", "Ecotrons ALM-CAN / ALM-CAN-II", 250, 0x0CFF0001, true}));
  EXPECT_EQ(format("zeitronix").name, "Zt-3 CAN");
  EXPECT_EQ(format("zeitronix").id, 0x05Au);
  EXPECT_NE(CANFormat::all[1], CANFormat::all[2]);
}

// Trimming covers tabs and line ends but only at the two ends, so "ae m" stays unknown. "auto" is
// no layout, and like an empty or absent key it gives no result, which leaves the choice to the
// caller.
TEST(CANFormat, ForKeyTrimsAndIgnoresCase) {
  EXPECT_EQ(CANFormat::forKey("  AEM "), CANFormat::all[0]);
  EXPECT_EQ(CANFormat::forKey("\tRusEFI\n"), CANFormat::all[9]);
  EXPECT_EQ(CANFormat::forKey("auto"), std::nullopt);
  EXPECT_EQ(CANFormat::forKey(""), std::nullopt);
  EXPECT_EQ(CANFormat::forKey(std::nullopt), std::nullopt);
  EXPECT_EQ(CANFormat::forKey("ae m"), std::nullopt);
}

// A layout can own more identifiers than its default one. AEMnet takes 0x180 to 0x18F, rusEFI even
// identifiers from 0x190 to 0x19E, and Bosch its data identifier 0x770 and the status identifier
// four above it. The neighbours just outside are listed too, as is the right number with the wrong
// width.
TEST(CANFormat, ForHeardKnowsEachLayoutsIdentifiers) {
  struct Case {
    std::uint32_t id;
    bool extended;
    std::optional<std::string_view> key;
  };
  const std::vector<Case> cases = {
      {0x180, true, "aem"},        {0x18F, true, "aem"},       {0x190, true, std::nullopt},
      {0x17F, true, std::nullopt}, {0x180, false, std::nullopt},
      {0x0CFF0001, true, "ecotrons"}, {0x0CFF0002, true, "ecotrons"}, {0x0CFF0003, true, std::nullopt},
      {0x05A, false, "zeitronix"}, {0x05A, true, std::nullopt},
      {0x2B0, false, "haltech"},   {0x2B1, false, "haltech"},  {0x2B2, false, std::nullopt},
      {0x3E8, false, "link"},      {0x400, false, "spartan"},  {0x460, false, "motec"},
      {0x664, false, "ecumaster"}, {0x770, false, "bosch"},    {0x774, false, "bosch"},
      {0x772, false, std::nullopt},
      {0x190, false, "rusefi"},    {0x19E, false, "rusefi"},   {0x191, false, std::nullopt},
      {0x18E, false, std::nullopt}, {0x1A0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = CANFormat::forHeard(c.id, c.extended);
    // Turning the hit into an optional key lets hits and misses share one comparison.
    EXPECT_EQ(found ? std::optional(found->key) : std::nullopt, c.key) << std::hex << c.id << " " << c.extended;
  }
}

// Zero means no override. The value -1 stands for "nothing received yet", which keeps it apart
// from a real state 0.
TEST(CANDecoder, IdOfZeroIsTheFormatsOwn) {
  EXPECT_EQ(CANDecoder(format("haltech")).id(), 0x2B1u);
  EXPECT_EQ(CANDecoder(format("haltech"), 0x2B5).id(), 0x2B5u);
  const CANDecoder motec(format("motec"));
  EXPECT_EQ(motec.state(), -1);
  EXPECT_EQ(motec.ok(), -1);
}

// Without an override a decoder accepts its layout's default set; with one, the other default
// identifiers no longer count, so 0x185 fails at 0x181 and the Haltech 0x2B0 fails at 0x2B5. The
// default set can be narrower than what the look-up recognises: 0x0CFF0002 is known as Ecotrons,
// yet the default decoder leaves it alone. The Bosch row with 0xFFFFFFFE guards the addition:
// 0xFFFFFFFE + 4 wraps to 0x2 in 32 bits and must not match.
TEST(CANDecoder, MatchesOwnFramesOnly) {
  struct Case {
    std::string_view key;
    std::uint32_t decoderId;
    std::uint32_t id;
    bool extended;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"aem", 0, 0x185, true, true},          {"aem", 0x181, 0x185, true, false}, {"aem", 0x181, 0x181, true, true},
      {"aem", 0, 0x180, false, false},        {"haltech", 0, 0x2B0, false, true}, {"haltech", 0x2B5, 0x2B0, false, false},
      {"haltech", 0, 0x2B1, true, false},     {"ecotrons", 0, 0x0CFF0001, true, true},
      {"ecotrons", 0, 0x0CFF0002, true, false}, {"bosch", 0, 0x774, false, true}, {"bosch", 0, 0x773, false, false},
      {"bosch", 0xFFFFFFFE, 0x2, false, false},  // no status identifier beyond 32 bits
      {"rusefi", 0, 0x192, false, true},      {"rusefi", 0, 0x191, false, false}, {"rusefi", 0, 0x1A0, false, false},
      {"rusefi", 0x1A0, 0x192, false, false}, {"spartan", 0, 0x400, false, true}, {"spartan", 0, 0x400, true, false},
  };
  for (const Case& c : cases) {
    const CANDecoder decoder(format(c.key), c.decoderId);
    EXPECT_EQ(decoder.matches(c.id, c.extended), c.matches) << c.key << " " << std::hex << c.id;
    // The overload for whole frames has to agree, and gives its answer on an empty payload, since
    // matching looks at identifier and width and not at length.
    EXPECT_EQ(decoder.matches(CANFrame{0, c.id, c.extended, {}}), c.matches);
  }
}

/// Frames fed in order to one new decoder, and what the last one gives.
struct DecodeRow {
  std::string title;
  std::string_view key;
  // Zero selects the layout's own identifiers.
  std::uint32_t decoderId;
  std::vector<CANFrame> frames;
  // Empty when the last frame must give no result, as for a foreign identifier, a short payload or
  // a frame that carries state only.
  std::optional<CANDecoder::Result> expected;
};

// Each row gets a new decoder, so remembered sensor states cannot leak from one row into the next.
// Results of earlier frames are overwritten; those frames are there to set up state.
void expectRows(const std::vector<DecodeRow>& rows) {
  for (const DecodeRow& row : rows) {
    CANDecoder decoder(format(row.key), row.decoderId);
    std::optional<CANDecoder::Result> last;
    for (const CANFrame& frame : row.frames) last = decoder.decode(frame);
    // Has to be an assertion that returns, because the lines below read both optionals. A mismatch
    // therefore also skips the remaining rows of that call.
    ASSERT_EQ(last.has_value(), row.expected.has_value()) << row.title;
    if (!last) continue;
    EXPECT_NEAR(last->lambda, row.expected->lambda, 1e-9) << row.title;
    EXPECT_EQ(last->valid, row.expected->valid) << row.title;
    EXPECT_EQ(last->status, row.expected->status) << row.title;
  }
}

// Bytes 0 and 1 hold lambda, high byte first, in steps of 0.0001: 0x2710 = 10000 gives 1.0. In
// byte 6, 0x80 marks the value as valid and 0x02 names the LSU 4.9; 0x40 in byte 7 is a sensor
// fault and outranks the valid bit. The range check uses the exact value while the status rounds
// to three places, so 0x4E21 = 20001 is rejected as 2.0001 but printed as 2.000.
TEST(CANDecoder, AEMnet) {
  expectRows({
      {"lambda 1 with LSU 4.9", "aem", 0, {extended(0x180, {0x27, 0x10, 0, 0, 0, 0, 0x82, 0x00})}, {{1.0, true, "ok, LSU 4.9"}}},
      {"plain ok", "aem", 0, {extended(0x180, {0x27, 0x10, 0, 0, 0, 0, 0x80, 0x00})}, {{1.0, true, "ok"}}},
      {"warming up", "aem", 0, {extended(0x180, {0x27, 0x10, 0, 0, 0, 0, 0x02, 0x00})},
       {{1.0, false, "not valid yet (warming up)"}}},
      {"sensor fault wins", "aem", 0, {extended(0x180, {0x27, 0x10, 0, 0, 0, 0, 0x82, 0x40})}, {{1.0, false, "sensor fault"}}},
      {"2.0 is in range", "aem", 0, {extended(0x180, {0x4E, 0x20, 0, 0, 0, 0, 0x80, 0})}, {{2.0, true, "ok"}}},
      {"2.0001 is free air", "aem", 0, {extended(0x180, {0x4E, 0x21, 0, 0, 0, 0, 0x80, 0})},
       {{2.0001, false, "lambda 2.000: free air"}}},
      {"0.4999 is free air", "aem", 0, {extended(0x180, {0x13, 0x87, 0, 0, 0, 0, 0x80, 0})},
       {{0.4999, false, "lambda 0.500: free air"}}},
      {"0x185 at 0x180", "aem", 0, {extended(0x185, {0x27, 0x10, 0, 0, 0, 0, 0x80, 0})}, {{1.0, true, "ok"}}},
      {"0x185 at 0x181", "aem", 0x181, {extended(0x185, {0x27, 0x10, 0, 0, 0, 0, 0x80, 0})}, std::nullopt},
      {"11-bit 0x180", "aem", 0, {standard(0x180, {0x27, 0x10, 0, 0, 0, 0, 0x80, 0})}, std::nullopt},
      {"seven bytes", "aem", 0, {extended(0x180, {0x27, 0x10, 0, 0, 0, 0, 0x80})}, std::nullopt},
  });
}

// Bytes 1 and 2, high byte first, count in 1/1024: 0x0400 = 1024 gives 1.0 and 0x012C = 300 gives
// 0.293. Raw values from 0x7FFF up mean free air, while 0x7FFE, one below, is still an ordinary
// number that is merely out of range. Three bytes are the least that can be decoded.
TEST(CANDecoder, Haltech) {
  expectRows({
      {"raw 1024", "haltech", 0, {standard(0x2B1, {0x00, 0x04, 0x00})}, {{1.0, true, "ok"}}},
      {"WB2 identifier", "haltech", 0, {standard(0x2B0, {0x00, 0x04, 0x00})}, {{1.0, true, "ok"}}},
      {"raw 300", "haltech", 0, {standard(0x2B1, {0x00, 0x01, 0x2C})}, {{300 / 1024.0, false, "lambda 0.293: no reading"}}},
      {"raw 0x7FFE", "haltech", 0, {standard(0x2B1, {0x00, 0x7F, 0xFE})},
       {{0x7FFE / 1024.0, false, "lambda 31.998: no reading"}}},
      {"raw 0x7FFF", "haltech", 0, {standard(0x2B1, {0x00, 0x7F, 0xFF})}, {{0x7FFF / 1024.0, false, "free air"}}},
      {"raw 0xFFFF", "haltech", 0, {standard(0x2B1, {0x00, 0xFF, 0xFF})}, {{0xFFFF / 1024.0, false, "free air"}}},
      {"two bytes", "haltech", 0, {standard(0x2B1, {0x00, 0x04})}, std::nullopt},
      {"0x2B0 at another id", "haltech", 0x2B5, {standard(0x2B0, {0x00, 0x04, 0x00})}, std::nullopt},
  });
}

TEST(CANDecoder, ECUMaster) {
  // 12.34 V, 800 C, lambda 1.000; B[6] carries the state in bits 2-4 and the fault's high bits.
  const auto frame = [](std::uint8_t b6, std::uint8_t b7, std::uint8_t lambdaHigh = 0x03, std::uint8_t lambdaLow = 0xE8) {
    // 0x04D2 = 1234 is the voltage in hundredths, shown as 12.3 V; 200 is the temperature in steps
    // of 4 C; 0x03E8 = 1000 is lambda in thousandths.
    return standard(0x664, {0x04, 0xD2, 0, 200, lambdaHigh, lambdaLow, b6, b7});
  };
  // For 0x08 the state is 0x08 >> 2 = 2, running. With 0x09 the state is still 2, but the low bits
  // add 1 as the fault's high part, and with 0x23 in the last byte that makes 0x123. Fault bits
  // alone make a running sensor's reading invalid.
  expectRows({
      {"running", "ecumaster", 0, {frame(0x08, 0)}, {{1.0, true, "ok, sensor 800 C, 12.3 V"}}},
      {"fault bits", "ecumaster", 0, {frame(0x09, 0x23)}, {{1.0, false, "fault bits 0x123, 800 C"}}},
      {"low fault bits", "ecumaster", 0, {frame(0x08, 0x05)}, {{1.0, false, "fault bits 0x005, 800 C"}}},
      {"state 0", "ecumaster", 0, {frame(0x00, 0)}, {{1.0, false, "calibrating, 800 C"}}},
      {"state 1", "ecumaster", 0, {frame(0x04, 0)}, {{1.0, false, "calibrating, 800 C"}}},
      {"state 3", "ecumaster", 0, {frame(0x0C, 0)}, {{1.0, false, "calibration error, 800 C"}}},
      {"out of range", "ecumaster", 0, {frame(0x08, 0, 0x0B, 0xB8)}, {{3.0, false, "lambda 3.000, 800 C: no reading"}}},
      {"seven bytes", "ecumaster", 0, {standard(0x664, {0, 0, 0, 0, 0, 0, 0x08})}, std::nullopt},
  });
}

// Status 3 is the one that allows a valid reading, and lambda from 0.5 to 2.0 is accepted with
// both ends included. The rows at 499 and 2001 are one thousandth outside.
TEST(CANDecoder, Spartan) {
  const auto frame = [](int milli, std::uint8_t status) {
    // Splits thousandths into two bytes, high byte first: 2001 = 0x07D1 becomes 0x07 and 0xD1, the
    // second cast keeping the low eight bits. The 80 is the temperature in tens of degrees, hence
    // 800 C.
    return standard(0x400, {static_cast<std::uint8_t>(milli >> 8), static_cast<std::uint8_t>(milli), 80, status});
  };
  expectRows({
      {"lambda 2.001", "spartan", 0, {frame(2001, 3)}, {{2.001, false, "lambda 2.001: free air"}}},
      {"lambda 2.0", "spartan", 0, {frame(2000, 3)}, {{2.0, true, "ok, sensor 800 C"}}},
      {"lambda 0.5", "spartan", 0, {frame(500, 3)}, {{0.5, true, "ok, sensor 800 C"}}},
      {"lambda 0.499", "spartan", 0, {frame(499, 3)}, {{0.499, false, "lambda 0.499: free air"}}},
      {"status 0", "spartan", 0, {frame(1000, 0)}, {{1.0, false, "status 0"}}},
      {"status 1", "spartan", 0, {frame(1000, 1)}, {{1.0, false, "waiting for the trigger to heat, sensor 800 C"}}},
      {"status 2", "spartan", 0, {frame(1000, 2)}, {{1.0, false, "sensor heating up, sensor 800 C"}}},
      {"status 4", "spartan", 0, {frame(1000, 4)}, {{1.0, false, "error 4, sensor 800 C"}}},
      {"three bytes", "spartan", 0, {standard(0x400, {0x03, 0xE8, 80})}, std::nullopt},
  });
}

// Byte 1 is the error code, bytes 2 and 3 lambda in thousandths and bytes 4 and 5 the temperature,
// both high byte first: 0x0320 = 800 C. Byte 6 is only reported in the status text, yet the frame
// must be long enough to hold it, so six bytes give nothing.
TEST(CANDecoder, Link) {
  expectRows({
      {"ok", "link", 0, {standard(0x3E8, {0, 0, 0x03, 0xE8, 0x03, 0x20, 7})}, {{1.0, true, "ok, sensor 800 C, status 7"}}},
      {"error code", "link", 0, {standard(0x3E8, {0, 3, 0x03, 0xE8, 0x03, 0x20, 7})},
       {{1.0, false, "error code 3, sensor 800 C"}}},
      {"out of range", "link", 0, {standard(0x3E8, {0, 0, 0x01, 0x2C, 0x03, 0x20, 7})},
       {{0.3, false, "lambda 0.300, sensor 800 C: no reading"}}},
      {"six bytes", "link", 0, {standard(0x3E8, {0, 0, 0x03, 0xE8, 0x03, 0x20})}, std::nullopt},
  });
}

// Byte 0 tells the frame kinds apart under one identifier: 0 carries the reading, 1 the sensor
// state, and others are ignored. The state is remembered and judges later data frames, so the
// order of frames in a row matters. State 7 is normal running, and until a state has been heard
// the reading is accepted without one.
TEST(CANDecoder, MoTeCFollowsTheSensorState) {
  // Lambda 0x03E8 = 1000 thousandths sits in bytes 1 and 2, the fault bits in byte 6 and the
  // heater's percentage in byte 7.
  const CANFrame data = standard(0x460, {0, 0x03, 0xE8, 0, 0, 0, 0, 55});
  const auto state = [](std::uint8_t value) { return standard(0x460, {1, value, 0, 0, 0, 0, 0, 0}); };
  expectRows({
      {"before any state frame", "motec", 0, {data}, {{1.0, true, "ok, heater 55 %"}}},
      {"the state frame itself", "motec", 0, {state(6)}, std::nullopt},
      {"heating", "motec", 0, {state(6), data}, {{1.0, false, "sensor state heating"}}},
      {"running again", "motec", 0, {state(6), data, state(7), data}, {{1.0, true, "ok, heater 55 %"}}},
      {"state 0", "motec", 0, {state(0), data}, {{1.0, false, "sensor state start"}}},
      {"state 10", "motec", 0, {state(10), data}, {{1.0, false, "sensor state pump off"}}},
      {"an unknown state", "motec", 0, {state(42), data}, {{1.0, false, "sensor state 42"}}},
      {"fault", "motec", 0, {standard(0x460, {0, 0x03, 0xE8, 0, 0, 0, 0x1F, 55})}, {{1.0, false, "fault bits 0x1F"}}},
      {"out of range", "motec", 0, {standard(0x460, {0, 0x0B, 0xB8, 0, 0, 0, 0, 55})},
       {{3.0, false, "lambda 3.000: no reading"}}},
      {"another frame kind", "motec", 0, {standard(0x460, {2, 0x03, 0xE8, 0, 0, 0, 0, 55})}, std::nullopt},
  });
  // The row helper hides its decoder, so the stored state is read from a separate one; it is kept
  // although the state frame itself gives no result.
  CANDecoder decoder(format("motec"));
  decoder.decode(state(9));
  EXPECT_EQ(decoder.state(), 9);
}

// Words are sent low byte first here: 0x02, 0x10 is 0x1002 = 4098, and 0x98, 0x3A is 0x3A98 =
// 15000. The fault is the low half of byte 6, so 0xF5 reports fault 5 and the upper half is
// ignored. For 1024, lambda is 1024 * 0.000244 = 0.249856, shown as 0.250 and out of range.
TEST(CANDecoder, Ecotrons) {
  // Lambda word 4098 (0.999912), temperature word 15000 (78.57 C).
  expectRows({
      {"ok", "ecotrons", 0, {extended(0x0CFF0001, {0, 0, 0x02, 0x10, 0x98, 0x3A, 0x00, 0})},
       {{4098 * 0.000244, true, "ok, sensor 79 C"}}},
      {"fault nibble", "ecotrons", 0, {extended(0x0CFF0001, {0, 0, 0x02, 0x10, 0x98, 0x3A, 0xF5, 0})},
       {{4098 * 0.000244, false, "sensor fault 5, sensor 79 C"}}},
      {"out of range", "ecotrons", 0, {extended(0x0CFF0001, {0, 0, 0x00, 0x04, 0x98, 0x3A, 0x00, 0})},
       {{1024 * 0.000244, false, "lambda 0.250, sensor 79 C: no reading"}}},
      {"11-bit", "ecotrons", 0, {standard(0x001, {0, 0, 0x02, 0x10, 0x98, 0x3A, 0x00, 0})}, std::nullopt},
  });
}

// Lambda is in thousandths in the first two bytes, high byte first. Byte 7 holds flags, and any of
// those tested here makes the reading invalid. Named flags are joined from the lowest bit up: 0x05
// = 0x01 + 0x04 gives the first and third names. 0x20 has no name, so the whole byte is shown in
// hexadecimal.
TEST(CANDecoder, Zeitronix) {
  const auto frame = [](std::uint8_t flags) { return standard(0x05A, {0x03, 0xE8, 0, 0, 0, 0, 0, flags}); };
  expectRows({
      {"ok", "zeitronix", 0, {frame(0)}, {{1.0, true, "ok"}}},
      {"flags 0x05", "zeitronix", 0, {frame(0x05)}, {{1.0, false, "sensor cold (warming up), heater circuit open"}}},
      {"every named flag", "zeitronix", 0, {frame(0x1F)},
       {{1.0, false,
         "sensor cold (warming up), sensor too hot, heater circuit open, heater circuit shorted, maxed at rich"}}},
      {"flags 0x20", "zeitronix", 0, {frame(0x20)}, {{1.0, false, "status 0x20"}}},
      {"out of range", "zeitronix", 0, {standard(0x05A, {0x00, 0x64, 0, 0, 0, 0, 0, 0})},
       {{0.1, false, "lambda 0.100: no reading"}}},
  });
}

// The reading and the sensor's health come in separate frames, 0x770 and 0x774. The lowest bit of
// byte 2 in the status frame decides, and the latest status counts, so 0x00 followed by 0x01 ends
// as OK. A status frame of two bytes lacks that byte and leaves the decoder as if none had come.
// Until then data is accepted, with a note in the status.
TEST(CANDecoder, BoschFollowsItsStatusFrame) {
  const CANFrame data = standard(0x770, {0x02, 0x10});
  expectRows({
      {"no status frame yet", "bosch", 0, {data}, {{4098 * 0.000244, true, "ok (no status frame yet)"}}},
      {"the status frame itself", "bosch", 0, {standard(0x774, {0, 0, 1})}, std::nullopt},
      {"sensor not OK", "bosch", 0, {standard(0x774, {0, 0, 0x00}), data}, {{4098 * 0.000244, false, "sensor 1 not OK"}}},
      {"sensor OK", "bosch", 0, {standard(0x774, {0, 0, 0x00}), standard(0x774, {0, 0, 0x01}), data},
       {{4098 * 0.000244, true, "ok"}}},
      {"short status frame", "bosch", 0, {standard(0x774, {0, 0}), data},
       {{4098 * 0.000244, true, "ok (no status frame yet)"}}},
      {"out of range", "bosch", 0, {standard(0x770, {0x00, 0x04})}, {{1024 * 0.000244, false, "lambda 0.250: no reading"}}},
      {"one byte", "bosch", 0, {standard(0x770, {0x02})}, std::nullopt},
  });
}

// Words are low byte first and lambda counts in 0.0001: 0x10, 0x27 is 0x2710 = 10000, so 1.0, and
// 0x02EE = 750 C. Byte 1 is the valid flag. Lambda 1.8 comes from 0x4650 = 18000, and 0x4E21 =
// 20001 lies just past the upper end of 2.0.
TEST(CANDecoder, RusEFI) {
  const auto frame = [](std::uint32_t id, std::uint8_t valid) {
    return standard(id, {0, valid, 0x10, 0x27, 0xEE, 0x02});  // lambda 1.0, 750 C
  };
  expectRows({
      {"ok", "rusefi", 0, {frame(0x190, 1)}, {{1.0, true, "ok, sensor 750 C"}}},
      {"0x192 at 0x190", "rusefi", 0, {frame(0x192, 1)}, {{1.0, true, "ok, sensor 750 C"}}},
      {"0x191", "rusefi", 0, {frame(0x191, 1)}, std::nullopt},
      {"0x1A0", "rusefi", 0, {frame(0x1A0, 1)}, std::nullopt},
      {"not valid yet", "rusefi", 0, {frame(0x190, 0)}, {{1.0, false, "not valid yet, sensor 750 C"}}},
      {"lambda 1.8", "rusefi", 0, {standard(0x190, {0, 1, 0x50, 0x46, 0xEE, 0x02})},
       {{1.8, true, "ok, sensor 750 C"}}},
      {"beyond 2.0", "rusefi", 0, {standard(0x190, {0, 1, 0x21, 0x4E, 0xEE, 0x02})},
       {{2.0001, false, "lambda 2.000, sensor 750 C: no reading"}}},
  });
}

// Decoding is tied to the known layouts, so a made-up format matches nothing, even with its own
// identifier, the right width and eight bytes.
TEST(CANDecoder, UnknownFormatDecodesNothing) {
  CANDecoder decoder(CANFormat{"other", "Other", "", 500, 0x123, false});
  EXPECT_FALSE(decoder.matches(0x123, false));
  EXPECT_EQ(decoder.decode(standard(0x123, {1, 2, 3, 4, 5, 6, 7, 8})), std::nullopt);
}

}  // namespace
}  // namespace vantrel

#include "link/CANFrame.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vantrel {
namespace {

CANFrame frame(std::uint32_t timeUS, std::uint32_t id, bool extended, std::vector<std::uint8_t> data) {
  return CANFrame{timeUS, id, extended, std::move(data)};
}

TEST(CANFrame, IdTextPadsByKind) {
  EXPECT_EQ(frame(0, 0x140, false, {}).idText(), "140");
  EXPECT_EQ(frame(0, 0x5A, false, {}).idText(), "05A");
  EXPECT_EQ(frame(0, 0x7FF, false, {}).idText(), "7FF");
  EXPECT_EQ(frame(0, 0x180, true, {}).idText(), "00000180x");
  EXPECT_EQ(frame(0, 0x1FFFFFFF, true, {}).idText(), "1FFFFFFFx");
}

TEST(CANFrame, IdKeyTellsExtendedFromStandard) {
  EXPECT_EQ(frame(0, 0x180, false, {}).idKey(), 0x180u);
  EXPECT_EQ(frame(0, 0x180, true, {}).idKey(), 0x80000180u);
}

TEST(CANFrame, LineWritesEveryField) {
  EXPECT_EQ(frame(1234, 0x140, false, {0x01, 0xA2}).line(), "1234 140 2 01 A2");
  EXPECT_EQ(frame(0, 0x180, true, {}).line(), "0 00000180x 0");
  EXPECT_EQ(frame(4294967295u, 0x7E8, false, {0, 0x0F, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x50}).line(),
            "4294967295 7E8 8 00 0F FF 10 20 30 40 50");
}

TEST(CANFrame, ParsesWhatLineWrites) {
  const auto parsed = CANFrame::parse("1234 140 2 01 A2");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, frame(1234, 0x140, false, {0x01, 0xA2}));

  for (const char* line : {"1234 140 2 01 A2", "0 00000180x 0", "0 7FF 0", "4294967295 000 8 00 11 22 33 44 55 66 77",
                           "7 1FFFFFFFx 1 FF"}) {
    const auto again = CANFrame::parse(line);
    ASSERT_TRUE(again) << line;
    EXPECT_EQ(again->line(), line);
  }
}

TEST(CANFrame, ParseReadsExtendedIdsAndLooseBlanks) {
  const auto extended = CANFrame::parse("0 00000180x 0");
  ASSERT_TRUE(extended);
  EXPECT_EQ(*extended, frame(0, 0x180, true, {}));

  const auto loose = CANFrame::parse("  1234   140 2  01 a2  ");
  ASSERT_TRUE(loose);
  EXPECT_EQ(*loose, frame(1234, 0x140, false, {0x01, 0xA2}));
  EXPECT_EQ(loose->line(), "1234 140 2 01 A2");  // the canonical form, upper case, single blanks

  const auto shortId = CANFrame::parse("5 5a 0");
  ASSERT_TRUE(shortId);
  EXPECT_EQ(shortId->id, 0x5Au);
}

TEST(CANFrame, ParseRefusesMalformedLines) {
  for (const char* line : {
           "",
           "1234 140",                   // fewer than three pieces
           "1234 140 2 01",              // count says two bytes, one given
           "1234 140 2 01 A2 03",        // one byte too many
           "1234 140 9 01 02 03 04 05 06 07 08 09",  // more than eight bytes
           "1234 140 1 1",               // a byte of one digit
           "1234 140 1 001",             // a byte of three digits
           "1234 140 1 G1",              // not hexadecimal
           "1234 140 1 +1",              // a sign is not a digit
           "4294967296 140 0",           // time beyond 32 bits
           "-1 140 0",                   // negative time
           "x 140 0",                    // time not decimal
           "0 20000000x 0",              // extended id out of range
           "0 800 0",                    // standard id out of range
           "0 x 0",                      // the mark alone
           "0 180X 0",                   // upper-case X is not the mark
           "0 0x180 0",                  // no prefixes
           "0 100000000x 0",             // beyond 32 bits
           "0 140 -0",                   // count not a plain number
           "0\t140\t0",                  // tabs do not separate
       }) {
    EXPECT_FALSE(CANFrame::parse(line)) << '"' << line << '"';
  }
}

TEST(CANFrame, EqualFramesHashAlike) {
  const CANFrame a = frame(10, 0x140, false, {1, 2});
  std::unordered_set<CANFrame> frames{a, frame(10, 0x140, true, {1, 2}), frame(11, 0x140, false, {1, 2}),
                                      frame(10, 0x140, false, {1}), frame(10, 0x141, false, {1, 2})};
  EXPECT_EQ(frames.size(), 5u);
  EXPECT_EQ(std::hash<CANFrame>{}(a), std::hash<CANFrame>{}(frame(10, 0x140, false, {1, 2})));
  EXPECT_TRUE(frames.contains(frame(10, 0x140, false, {1, 2})));
}

TEST(SpacedHex, JoinsUpperCaseBytesWithBlanks) {
  EXPECT_EQ(spacedHex(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(spacedHex(std::vector<std::uint8_t>{0x0A}), "0A");
  EXPECT_EQ(spacedHex(std::vector<std::uint8_t>{0x02, 0x10, 0xC0}), "02 10 C0");
  EXPECT_EQ(spacedHex(std::vector<std::uint8_t>{0x00, 0xFF}), "00 FF");
}

}  // namespace
}  // namespace vantrel

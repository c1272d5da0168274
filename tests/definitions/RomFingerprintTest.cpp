/*
 * Checks how replies to the OBD-II mode 09 requests for the calibration ID (PID 4) and the CVN
 * (PID 6) become text. A table of raw replies goes through parseMode09; the request bytes and the
 * comparison of whole fingerprints follow.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "definitions/RomFingerprint.h"

namespace vantrel {
namespace {

// The text is appended by its length, so zero bytes in a std::string survive, while a plain
// literal ends at its first zero.
std::vector<std::uint8_t> reply(std::vector<std::uint8_t> head, std::string_view text = {}) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

TEST(RomFingerprint, ParseMode09) {
  struct Case {
    std::vector<std::uint8_t> reply;
    std::uint8_t pid;
    std::optional<std::string> expected;
  };
  // A positive reply is 0x49 (0x09 + 0x40), the PID, a count byte, then the data. For PID 4
  // unprintable bytes are dropped even inside the text. For PID 6 four bytes become eight hex
  // digits, a fifth is ignored and three are too few.
  const std::vector<Case> cases = {
      {reply({0x49, 0x04, 0x01}, std::string("AE5T110V\0\0\0\0\0\0\0\0", 16)), 4, "AE5T110V"},
      {reply({0x49, 0x04, 0x01}, "AE5T110V"), 4, "AE5T110V"},
      // Beyond the 16th data byte nothing counts.
      {reply({0x49, 0x04, 0x02}, "0123456789ABCDEFAE5T110V"), 4, "0123456789ABCDEF"},
      {reply({0x49, 0x04, 0x01}, std::string("  AE5\0T1\xFF"
                                             "10V \t",
                                             14)),
       4, "AE5T110V"},
      {reply({0x49, 0x04, 0x01}, std::string("\0\0\0 \x01\x80", 6)), 4, std::nullopt},
      {reply({0x49, 0x04, 0x01}, "X"), 4, "X"},
      {{0x49, 0x04, 0x01}, 4, std::nullopt},
      {reply({0x49, 0x02, 0x01}, "AE5T110V"), 4, std::nullopt},
      {reply({0x7F, 0x09, 0x12}), 4, std::nullopt},
      {{0x49, 0x06, 0x01, 0x00, 0x1F, 0xA0, 0x05}, 6, "001FA005"},
      {{0x49, 0x06, 0x01, 0x1A, 0x2B, 0x3C, 0x4D, 0x99}, 6, "1A2B3C4D"},
      {{0x49, 0x06, 0x01, 0x6A, 0x8E, 0xA8}, 6, std::nullopt},
      {{0x49, 0x06, 0x01, 0x6A, 0x8E, 0xA8, 0xEC}, 4, std::nullopt},
      {{}, 6, std::nullopt},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    EXPECT_EQ(RomFingerprint::parseMode09(cases[index].reply, cases[index].pid), cases[index].expected)
        << "case " << index;
  }
}

TEST(RomFingerprint, RequestsAndEquality) {
  EXPECT_EQ(RomFingerprint::calibrationIDRequest(), (std::vector<std::uint8_t>{0x09, 0x04}));
  EXPECT_EQ(RomFingerprint::cvnRequest(), (std::vector<std::uint8_t>{0x09, 0x06}));
  const RomFingerprint full{"A62A904097", "AE5T110V", "6A8EA8EC"};
  EXPECT_EQ(full, (RomFingerprint{"A62A904097", "AE5T110V", "6A8EA8EC"}));
  // An absent calibration ID is a difference, not a wildcard.
  EXPECT_NE(full, (RomFingerprint{"A62A904097", std::nullopt, "6A8EA8EC"}));
  EXPECT_NE(full, (RomFingerprint{"A62A904098", "AE5T110V", "6A8EA8EC"}));
}

}  // namespace
}  // namespace vantrel

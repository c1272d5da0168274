#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

TEST(TextEncoding, RecognisesWellFormedUTF8) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x9A\x97", true},
      {"\xE9", false},              // Windows-1252 e-acute
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(TextEncoding::isValidUTF8(bytes), valid) << bytes;
}

TEST(TextEncoding, DecodesWindows1252AndLossyUTF8) {
  EXPECT_EQ(TextEncoding::fromWindows1252("A\xE9" "B"), "A\xC3\xA9" "B");
  EXPECT_EQ(TextEncoding::fromWindows1252("\x80\x99\xB0"), "\xE2\x82\xAC\xE2\x84\xA2\xC2\xB0");
  EXPECT_EQ(TextEncoding::fromWindows1252("\x81"), "\xC2\x81");
  EXPECT_EQ(TextEncoding::fromUTF8Lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(TextEncoding::fromUTF8OrWindows1252("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(TextEncoding::fromUTF8OrWindows1252("\xE9"), "\xC3\xA9");
}

TEST(TextEncoding, EncodesWindows1252StrictlyOrNotAtAll) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", ""},
      {"Time (sec),RPM (RPM)\n", "Time (sec),RPM (RPM)\n"},
      {"AVCS In Left (\xC2\xB0)", "AVCS In Left (\xB0)"},  // the degree sign
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},                    // both ends of the Latin-1 half
      {"\xE2\x82\xAC\xE2\x84\xA2\xC5\xB8", "\x80\x99\x9F"},  // euro, trade mark, Y diaeresis
      {"\xC2\x81\xC2\x9D", "\x81\x9D"},  // the unassigned bytes come back as the decoder gave them
      {"\xC2\x80", std::nullopt},           // U+0080 has no byte: 0x80 is the euro sign
      {"\xC4\x80", std::nullopt},           // U+0100, just past Latin-1
      {"\xE2\x80\x94x\xE2\x86\x92", std::nullopt},  // an em dash fits, the arrow does not
      {"\xF0\x9F\x9A\x97", std::nullopt},
      {"\xE9", std::nullopt},  // not UTF-8 to begin with
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(TextEncoding::toWindows1252(text), bytes) << text;
}

TEST(TextEncoding, EveryWindows1252ByteRoundTrips) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  EXPECT_EQ(TextEncoding::toWindows1252(TextEncoding::fromWindows1252(bytes)), bytes);
}

}  // namespace
}  // namespace vantrel

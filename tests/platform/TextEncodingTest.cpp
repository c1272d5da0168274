#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrel

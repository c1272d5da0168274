/*
 * Checks how typed text becomes an answer: promptAnswer gives one trimmed line or nothing, and
 * wholeNumberAnswer gives a 64-bit number from the digits in an answer or nothing. Each test walks
 * a table and prints the input of a failing row.
 */
#include <gtest/gtest.h>

#include "model/PromptAnswer.h"

namespace vantrel::test {
namespace {

struct AnswerCase {
  const char16_t* typed;
  std::optional<std::string> expected;
};

// Inner line breaks become one blank each, with \r\n counted as one, and breaks at the ends are
// trimmed away. Text of blanks alone, Unicode ones included, gives no answer instead of an empty
// one.
TEST(PromptAnswer, OneTrimmedLineOrNone) {
  const AnswerCase cases[] = {
      {u"Track", "Track"},
      {u"  Track  ", "Track"},
      {u"\tTrack day\u00A0\u2003", "Track day"},  // tab, no-break space, em space
      {u"A\nB", "A B"},
      {u"A\r\nB", "A B"},
      {u"A\rB\u2028C", "A B C"},
      {u"\nTrack\n", "Track"},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u" \t\n\u3000", std::nullopt},
      {u"Zürich", "Zürich"},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(promptAnswer(QString::fromUtf16(c.typed)), c.expected) << QString::fromUtf16(c.typed).toStdString();
  }
}

struct NumberCase {
  const char* answer;
  std::optional<std::int64_t> expected;
};

// Other characters are dropped before reading, so "6,800 rpm" is read as 6800. A numeric character
// outside ASCII is not dropped but spoils the answer: 7 with a superscript two gives nothing, not
// 7. One past the largest 64-bit value also gives nothing instead of wrapping.
TEST(PromptAnswer, AWholeNumberFromTheNumericCharactersOnly) {
  const NumberCase cases[] = {
      {"7200", 7200},
      {"6,800 rpm", 6800},
      {"-6500", 6500},  // signs are not numeric characters
      {"+72 00", 7200},
      {"99999", 99999},
      {"0", 0},
      {"rpm", std::nullopt},
      {"", std::nullopt},
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
      {"\u0667\u0662\u0660\u0660", std::nullopt},  // Arabic-Indic 7200: numeric, not ASCII
      {"7\u00BD", std::nullopt},                      // a vulgar fraction is numeric too
      {"\xF0\x9D\x9F\x95", std::nullopt},          // mathematical bold seven, beyond 16 bits
      {"7\u00B2", std::nullopt},                      // superscript two
  };
  for (const NumberCase& c : cases) EXPECT_EQ(wholeNumberAnswer(c.answer), c.expected) << c.answer;
}

}  // namespace
}  // namespace vantrel::test

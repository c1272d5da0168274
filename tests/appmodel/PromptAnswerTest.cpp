#include <gtest/gtest.h>

#include "model/PromptAnswer.h"

namespace vantrel::test {
namespace {

struct AnswerCase {
  const char16_t* typed;
  std::optional<std::string> expected;
};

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

}  // namespace
}  // namespace vantrel::test

/*
 * Reduces typed text to one clean line, and reads a whole number out of such an answer.
 */
#include "model/PromptAnswer.h"

#include <charconv>

#include <QList>

namespace vantrel {

namespace {

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
         c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

std::optional<std::string> promptAnswer(const QString& typed) {
  QString line = typed;
  // Replaced as a pair first; the loop below would turn it into two blanks.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : line) {
    if (isLineBreak(c)) c = u' ';
  }
  line = line.trimmed();
  if (line.isEmpty()) return std::nullopt;
  return line.toStdString();
}

std::optional<std::int64_t> wholeNumberAnswer(std::string_view answer) {
  std::string digits;
  bool onlyASCII = true;
  for (const char32_t c : QString::fromUtf8(answer.data(), static_cast<qsizetype>(answer.size())).toUcs4()) {
    // "6,800 rpm" leaves "6800". In "3½" the fraction also counts as numeric but is not ASCII, so
    // the answer is refused and not read as 3.
    if (!QChar::isNumber(c)) continue;
    if (c < U'0' || c > U'9') {
      onlyASCII = false;
      continue;
    }
    digits += static_cast<char>(c);
  }
  if (!onlyASCII || digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Twenty nines overflow 64 bits, so `from_chars` reports an error and there is no answer.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace vantrel

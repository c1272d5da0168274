#include "model/PromptAnswer.h"

namespace vantrel {

namespace {

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
         c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

std::optional<std::string> promptAnswer(const QString& typed) {
  QString line = typed;
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : line) {
    if (isLineBreak(c)) c = u' ';
  }
  line = line.trimmed();
  if (line.isEmpty()) return std::nullopt;
  return line.toStdString();
}

}  // namespace vantrel

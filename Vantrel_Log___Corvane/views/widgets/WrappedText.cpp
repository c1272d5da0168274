#include "views/widgets/WrappedText.h"

#include <vector>

#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace vantrel::WrappedText {

namespace {

const QChar ellipsis(0x2026);

// Lays `text` out in `width`, each line across it as `alignment` says; the lines start at y 0 and
// follow each other.
void layOut(QTextLayout& layout, double width, Qt::Alignment alignment = Qt::AlignLeading) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setAlignment(alignment);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

// QTextLayout breaks lines only at the line separator, not at a line feed.
QString withLineSeparators(QString text) {
  text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

// The positions between characters as a reader sees them (a letter with its accents, an emoji).
std::vector<qsizetype> characterBounds(const QString& text) {
  std::vector<qsizetype> bounds;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype at = finder.position(); at >= 0; at = finder.toNextBoundary()) bounds.push_back(at);
  return bounds;
}

}  // namespace

int lineCount(const QString& text, const QFont& font, double width) {
  QTextLayout layout(withLineSeparators(text), font);
  layOut(layout, width);
  return layout.lineCount();
}

QString elidedInMiddle(const QString& text, const QFont& font, double width, int maxLines) {
  if (lineCount(text, font, width) <= maxLines) return text;
  const std::vector<qsizetype> bounds = characterBounds(text);
  const std::size_t characters = bounds.size() - 1;
  // `kept` characters: the first half of them from the beginning, the rest from the end.
  const auto cut = [&](std::size_t kept) {
    const std::size_t head = (kept + 1) / 2;
    const qsizetype tail = bounds[characters - kept / 2];
    return text.left(bounds[head]) + ellipsis + text.mid(tail);
  };
  std::size_t fits = 0;
  std::size_t tooMany = characters;
  while (tooMany - fits > 1) {
    const std::size_t kept = fits + (tooMany - fits) / 2;
    if (lineCount(cut(kept), font, width) <= maxLines) {
      fits = kept;
    } else {
      tooMany = kept;
    }
  }
  return cut(fits);
}

QString wholePieces(const QString& text, const QString& separator, const QFont& font, double width, int maxLines) {
  if (lineCount(text, font, width) <= maxLines) return text;
  QStringList lines;
  QString line;
  const auto fits = [&](const QString& candidate) { return lineCount(candidate, font, width) <= 1; };
  for (const QString& written : text.split(QLatin1Char('\n'))) {
    for (const QString& piece : written.split(separator, Qt::SkipEmptyParts)) {
      const QString longer = line.isEmpty() ? piece : line + separator + piece;
      if (fits(longer)) {
        line = longer;
        continue;
      }
      // The piece starts the next line, if there is one and it holds the piece.
      if (!line.isEmpty()) lines.append(line);
      line.clear();
      if (lines.size() == maxLines || !fits(piece)) return lines.join(QLatin1Char('\n'));
      line = piece;
    }
  }
  if (!line.isEmpty()) lines.append(line);
  return lines.join(QLatin1Char('\n'));
}

void draw(QPainter& painter, const QString& text, const QFont& font, const QRectF& box, Qt::Alignment alignment) {
  QTextLayout layout(withLineSeparators(text), font);
  layOut(layout, box.width(), alignment);
  const double height = layout.boundingRect().height();
  layout.draw(&painter, QPointF(box.left(), box.top() + (box.height() - height) / 2));
}

}  // namespace vantrel::WrappedText

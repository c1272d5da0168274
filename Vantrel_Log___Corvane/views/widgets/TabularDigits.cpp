#include "views/widgets/TabularDigits.h"

#include <algorithm>
#include <functional>

#include <QFontMetricsF>
#include <QPainter>

namespace vantrel::TabularDigits {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

double digitCell(const QFontMetricsF& metrics) {
  double widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
  return widest;
}

// Walks `text` in runs: each digit alone, the characters between digits together. `run` gets the
// run, where it starts and how wide its place is; the total width is answered.
double walk(const QString& text, const QFont& font,
            const std::function<void(const QString& run, double left, double width, bool digit)>& run) {
  const QFontMetricsF metrics(font);
  const double cell = digitCell(metrics);
  double x = 0;
  for (qsizetype at = 0; at < text.size();) {
    if (isDigit(text[at])) {
      if (run) run(text.mid(at, 1), x, cell, true);
      x += cell;
      ++at;
      continue;
    }
    qsizetype end = at;
    while (end < text.size() && !isDigit(text[end])) ++end;
    const QString other = text.mid(at, end - at);
    const double width = metrics.horizontalAdvance(other);
    if (run) run(other, x, width, false);
    x += width;
    at = end;
  }
  return x;
}

}  // namespace

double advance(const QString& text, const QFont& font) { return walk(text, font, nullptr); }

void draw(QPainter& painter, QPointF origin, const QString& text, const QFont& font) {
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  walk(text, font, [&](const QString& run, double left, double width, bool digit) {
    const double inset = digit ? (width - metrics.horizontalAdvance(run)) / 2 : 0;
    painter.drawText(origin + QPointF(left + inset, 0), run);
  });
}

}  // namespace vantrel::TabularDigits

/*
 * Paints the logo in a widget of fixed size: a disc with a vertical gradient, four stripes across
 * it, then the word and the tagline to its right. The stripes are drawn in the background colour,
 * not cut out, so they pass for gaps only on a surface of that colour.
 */
#include "views/Logo.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include "views/QtTheme.h"
#include "views/SystemFont.h"

namespace vantrel {

namespace {

constexpr QRectF disc{18, 9, 42, 42};
constexpr QColor discTop{0xFF, 0xBF, 0x7D};
// The disc spans y 9 to 51. Each line is 3 thick, so the first covers 29.5 to 32.5, and 3 units of
// disc show before the next begins at 35.5.
constexpr double cutLines[] = {31, 37, 43, 49};
constexpr double cutWidth = 3;
constexpr double wordPixels = 92.0 / 3;
constexpr QPointF wordAt{70, -2};
constexpr double taglinePixels = 32.0 / 3;
constexpr QPointF taglineAt{74, 39};

// Text whose line box has its top-left corner at `topLeft`.
void drawText(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, Color color) {
  painter.setFont(font);
  painter.setPen(toQColor(color));
  // QPainter takes the baseline as the text's y, so the font's ascent is added to the top.
  painter.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), text);
}

}  // namespace

Logo::Logo(QWidget* parent) : QWidget(parent) { setFixedSize(frame); }

void Logo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient glow(disc.topLeft(), disc.bottomLeft());
  glow.setColorAt(0, discTop);
  glow.setColorAt(1, toQColor(Theme::pink));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(disc);
  // Flat caps end each line at the disc's box; square ones would add 1.5 at both ends.
  painter.setPen(QPen(toQColor(Theme::bg), cutWidth, Qt::SolidLine, Qt::FlatCap));
  for (const double y : cutLines) painter.drawLine(QPointF(disc.left(), y), QPointF(disc.right(), y));

  QFont word = systemFont(wordPixels, true);
  word.setItalic(true);
  drawText(painter, wordAt, QStringLiteral("VANTREL"), word, Theme::text);
  drawText(painter, taglineAt, QStringLiteral("V A N T R E L   /   L O G"), systemFont(taglinePixels, true),
           Theme::cyan);
}

}  // namespace vantrel

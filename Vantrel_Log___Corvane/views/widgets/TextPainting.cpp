/*
 * Draws single lines placed by their line box; the painter keeps the font and pen set here.
 */
#include "views/widgets/TextPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/widgets/QtTheme.h"

namespace vantrel {

void drawTextAt(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, Color color) {
  painter.setFont(font);
  painter.setPen(toQColor(color));
  // drawText expects the baseline, which lies one ascent below the top.
  painter.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), text);
}

void drawTextCentred(QPainter& painter, QPointF centre, const QString& text, const QFont& font, Color color) {
  const QFontMetricsF metrics(font);
  drawTextAt(painter, {centre.x() - metrics.horizontalAdvance(text) / 2, centre.y() - metrics.height() / 2}, text,
             font, color);
}

}  // namespace vantrel

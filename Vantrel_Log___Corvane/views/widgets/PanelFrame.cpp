/*
 * Paints fill, border and accent bar in that order, so the bar covers the border in its corner.
 */
#include "views/widgets/PanelFrame.h"

#include <QPainter>

#include "views/widgets/QtTheme.h"

namespace vantrel {

void PanelFrame::paint(QPainter& painter, const QRectF& frame) const {
  painter.fillRect(frame, toQColor(fill));
  // A pen straddles its path: at width 1, insetting by 0.5 keeps the stroke inside.
  const double half = borderWidth / 2;
  QPen pen(toQColor(border), borderWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame.adjusted(half, half, -half, -half));
  painter.fillRect(QRectF(frame.topLeft(), QSizeF(accentWidth, accentHeight)), toQColor(accent));
}

}  // namespace vantrel

/*
 * Paints a round question-mark toggle whose look depends on `open_` alone. `setOpen` stores the
 * state and schedules a repaint when it changes, and `paintEvent` then builds the glyph to fit the
 * ring.
 */
#include "views/shell/HelpButton.h"

#include <QPainter>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double ringWidth = 1.5;

}  // namespace

HelpButton::HelpButton(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(side, side);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Cheat sheet (Ctrl+/)"));
}

void HelpButton::setOpen(bool open) {
  if (open_ == open) return;
  open_ = open;
  update();
}

QPainterPath HelpButton::questionMark(const QRectF& box) {
  QPainterPath glyph;
  glyph.addText(0, 0, systemFont(box.height() * 0.72, true), QStringLiteral("?"));
  // Text is laid out from its baseline, so the glyph is centred by its real bounds.
  glyph.translate(box.center() - glyph.boundingRect().center());
  return glyph;
}

void HelpButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset leaves room for the stroke: 18 pixels become a 15-pixel ring, whose pen reaches 0.75
  // further out.
  const QRectF ring = QRectF(rect()).adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
  const QPainterPath glyph = questionMark(ring);
  if (open_) {
    // The mark is cut out of a filled disc.
    QPainterPath disc;
    disc.addEllipse(ring);
    disc = disc.subtracted(glyph);
    painter.fillPath(disc, toQColor(Theme::cyan));
    return;
  }
  const QColor colour = toQColor(Theme::dim);
  painter.setPen(QPen(colour, ringWidth));
  painter.drawEllipse(ring);
  painter.fillPath(glyph, colour);
}

}  // namespace vantrel

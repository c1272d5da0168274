/*
 * Draws a row with a tick box and a caption, and runs the owner's function when it is clicked. The
 * row does not flip its own state: the tick changes once the owner passes new fields to
 * setFields(). paintEvent() takes its places from boxRect() and captionRect(), which work from the
 * present size, so a resize leaves nothing to recompute.
 */
#include "views/logs/ColumnToggle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "model/Theme.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double borderWidth = 2;
constexpr double tickWidth = 2.4;

// A tick mark drawn in `box`, in proportion to it.
QPainterPath tickIn(const QRectF& box) {
  QPainterPath tick;
  // In a box 100 by 100 the tick runs from (24, 53) down to (42, 71), then up to (77, 31).
  tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.53);
  tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.71);
  tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.31);
  return tick;
}

}  // namespace

ColumnToggle::ColumnToggle(Fields fields, QWidget* parent) : HoverButton(parent), fields_(std::move(fields)) {
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(rowHeight);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The action may replace this row's fields: it runs on a copy.
    if (const std::function<void()> toggle = fields_.toggle) toggle();
  });
}

void ColumnToggle::setFields(Fields fields) {
  // Compared before the old fields are overwritten. A new toggle function alone is stored without
  // a repaint, since it does not show.
  const bool looksAlike = fields.caption == fields_.caption && fields.on == fields_.on;
  fields_ = std::move(fields);
  if (!looksAlike) update();
}

QRectF ColumnToggle::boxRect() const {
  return {sidePadding, (height() - boxSide) / 2, boxSide, boxSide};
}

QRectF ColumnToggle::captionRect() const {
  const double left = sidePadding + boxSide + boxGap;
  // The caption gets what the box and the padding leave, and no width at all in a row too narrow
  // for them.
  return {left, 0, std::max(0.0, width() - left - sidePadding), static_cast<double>(height())};
}

QString ColumnToggle::shownCaption() const {
  // Measured in the font paintEvent() draws with; if the two differed, the caption would be
  // shortened at the wrong place.
  return QFontMetricsF(systemFont(captionPixels)).elidedText(fields_.caption, Qt::ElideRight, captionRect().width());
}

void ColumnToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(hover() ? Theme::line : Theme::panel));

  const QRectF box = boxRect();
  if (fields_.on) {
    painter.fillRect(box, toQColor(Theme::cyan));
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(toQColor(Theme::bg), tickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(tickIn(box));
    painter.setRenderHint(QPainter::Antialiasing, false);
  } else {
    // The border lies inside the box, along its edge.
    QPen border(toQColor(Theme::line), borderWidth);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.drawRect(box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
  }

  painter.setFont(systemFont(captionPixels));
  painter.setPen(toQColor(fields_.on ? Theme::text : Theme::dim));
  painter.drawText(captionRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownCaption());
}

}  // namespace vantrel

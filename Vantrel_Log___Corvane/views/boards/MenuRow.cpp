/*
 * Sizes and paints a menu row from one set of constants, so sizeHint() reserves the same insets,
 * check box and gap that paintEvent() then fills. The title is kept as the button's own text,
 * which both methods read back. A click arrives through the base button's clicked signal and runs
 * the function given to the constructor.
 */
#include "views/boards/MenuRow.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double titlePixels = 46.0 / 3.0;
constexpr double checkPixels = 11;
constexpr double sideInset = 12;
constexpr double verticalInset = 5;
constexpr double gap = 8;

QFont titleFont() { return systemFont(titlePixels); }

// A tick in a square as wide as the check glyph at its size.
QPainterPath checkMark(const QRectF& box) {
  // The corners are fractions of the box, so the tick scales with it: in the 11 pixel box it
  // starts at 0.88, 6.05.
  QPainterPath path;
  path.moveTo(box.left() + 0.08 * box.width(), box.top() + 0.55 * box.height());
  path.lineTo(box.left() + 0.38 * box.width(), box.top() + 0.85 * box.height());
  path.lineTo(box.left() + 0.92 * box.width(), box.top() + 0.18 * box.height());
  return path;
}

}  // namespace

MenuRow::MenuRow(const QString& title, bool checked, std::function<void()> action, QWidget* parent)
    : HoverButton(parent), checked_(checked) {
  setText(title);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // An empty function is accepted; the click then does nothing here.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

QRectF MenuRow::checkArea() const {
  return {sideInset, (height() - checkPixels) / 2, checkPixels, checkPixels};
}

QSize MenuRow::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  // Insets of 24, the check's 11 and the gap's 8 make 43 pixels besides the title. Rounding up
  // below keeps a fraction of a pixel from being cut off.
  const double width = 2 * sideInset + checkPixels + gap + metrics.horizontalAdvance(text());
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 2 * verticalInset))};
}

void MenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hover()) painter.fillRect(rect(), toQColor(Theme::line));
  if (checked_) {
    QPen pen(toQColor(Theme::cyan), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(checkMark(checkArea()));
  }
  painter.setFont(titleFont());
  painter.setPen(toQColor(Theme::text));
  const double left = sideInset + checkPixels + gap;
  painter.drawText(QRectF(left, 0, width() - left - sideInset, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace vantrel

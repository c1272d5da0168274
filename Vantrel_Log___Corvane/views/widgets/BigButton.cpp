/*
 * Draws a framed caption button whose size, look and action come from one `Fields` value.
 * `setFields` stores it and applies the size; painting then derives the colours, fits the caption
 * to the actual width and reuses a cached picture while nothing it depends on here has changed.
 * The width helpers measure with the same bold font and insets as the painting, so a layout can
 * tell how far a caption may shrink.
 */
#include "views/widgets/BigButton.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double borderWidth = 2;
constexpr double smallestScale = 0.5;

}  // namespace

BigButton::FittedCaption BigButton::fitCaption(const QString& caption, double pixels, double width) {
  return fitText(caption, pixels, true, width, smallestScale);
}

BigButton::BigButton(Fields fields, QWidget* parent) : HoverButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  // The action runs from a copy: it may give the button new fields, its own action among them.
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty `std::function` throws, so a button without an action ignores the click.
    if (const std::function<void()> action = fields_.action) action();
  });
  setFields(std::move(fields));
}

void BigButton::setFields(Fields fields) {
  fields_ = std::move(fields);
  setText(fields_.caption);
  setEnabled(fields_.enabled);
  const int height = static_cast<int>(std::lround(fields_.height));
  if (fields_.width) {
    setFixedSize(static_cast<int>(std::lround(*fields_.width)), height);
  } else {
    // Undoes an earlier `setFixedSize`: without resetting both limits, a button that once had a
    // width would stay locked to it.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // A new caption can change the size hint while the limits stay the same, so the layout is told
  // explicitly.
  updateGeometry();
  update();
}

ButtonLook BigButton::look() const {
  return ButtonLook::of(
      {.primary = fields_.primary, .on = fields_.on, .armed = fields_.armed, .enabled = fields_.enabled, .hover = hover()});
}

QSize BigButton::sizeHint() const {
  const double textWidth = QFontMetricsF(systemFont(captionPixels(), true)).horizontalAdvance(fields_.caption);
  const double width = fields_.width.value_or(textWidth + 2 * captionInset);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::lround(fields_.height))};
}

// The width below which even the smallest caption no longer fits: for 20 pixels it measures the
// text at 10 and adds both insets.
int BigButton::leastWidthFor(const QString& caption, double pixels) {
  return frameWidthAt(caption, pixels * smallestScale);
}

int BigButton::leastWidth() const { return leastWidthFor(fields_.caption, captionPixels()); }

int BigButton::wholeWidth() const { return frameWidthAt(fields_.caption, captionPixels()); }

BigButton::FittedCaption BigButton::shownCaption() const {
  return fitCaption(fields_.caption, captionPixels(), width() - 2 * captionInset);
}

int BigButton::frameWidthAt(const QString& caption, double pixels) {
  const QFont font = systemFont(pixels, true);
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(caption) + 2 * captionInset));
}

// Without a set width the button may be squeezed below its hint, down to nothing, and the caption
// shrinks instead; the height is kept.
QSize BigButton::minimumSizeHint() const {
  return fields_.width ? sizeHint() : QSize(0, static_cast<int>(std::lround(fields_.height)));
}

void BigButton::paintEvent(QPaintEvent*) {
  const ButtonLook colours = look();
  const Drawn now{colours, fields_.caption, captionPixels()};
  // The picture is dropped before `draw` when colours, caption or text size differ from those last
  // drawn, or the old one could be shown again.
  if (drawn_ != now) {
    drawn_ = now;
    picture_.invalidate();
  }
  QPainter painter(this);
  picture_.draw(painter, *this, [&](QPainter& on) { paintPicture(on, colours); });
}

void BigButton::paintPicture(QPainter& painter, const ButtonLook& colours) const {
  const QRectF frame = rect();
  painter.fillRect(frame, toQColor(colours.fill));

  // The stroke lies inside the frame, along its edge.
  QPen border(toQColor(colours.border), borderWidth);
  // Qt's default bevel join would cut the corners of the frame.
  border.setJoinStyle(Qt::MiterJoin);
  painter.setPen(border);
  // A pen is centred on its path: with a width of 2, a path 1 pixel in covers the outer 2 pixels
  // exactly.
  painter.drawRect(frame.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));

  // The same insets as in `shownCaption`, so the caption is drawn in the width it was fitted to.
  const QRectF captionBox = frame.adjusted(captionInset, 0, -captionInset, 0);
  const FittedCaption caption = shownCaption();
  painter.setFont(systemFont(caption.pixels, true));
  painter.setPen(toQColor(colours.caption));
  painter.drawText(captionBox, Qt::AlignCenter | Qt::TextSingleLine, caption.text);
}

}  // namespace vantrel

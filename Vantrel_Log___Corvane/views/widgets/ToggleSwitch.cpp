#include "views/widgets/ToggleSwitch.h"

#include <QPainter>

#include "model/Theme.h"
#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

constexpr double knobInset = 3;
constexpr double borderWidth = 1.5;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : HoverButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const { return {trackWidth, trackHeight}; }

QSize ToggleSwitch::minimumSizeHint() const { return sizeHint(); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  const bool live = isEnabled();

  // The track: filled with the accent while on, the panel's dark with a visible rim while off.
  const QRectF track = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  const double radius = track.height() / 2;
  const Color fill = on ? (live ? Theme::cyan : Theme::dim) : (hover() && live ? Theme::line : Theme::bg);
  const Color rim = on ? fill : (live ? Theme::dim : Theme::line);
  painter.setPen(QPen(toQColor(rim), borderWidth));
  painter.setBrush(toQColor(fill));
  painter.drawRoundedRect(track, radius, radius);

  // The knob, at the end the switch is turned to.
  const double knob = track.height() - 2 * knobInset;
  const double x = on ? track.right() - knobInset - knob : track.left() + knobInset;
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(on ? Theme::bg : (live ? Theme::text : Theme::dim)));
  painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));
}

}  // namespace vantrel

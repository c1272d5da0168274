/*
 * Paints a scroll bar from a kept pixmap while the pointer is away and no mouse button is down,
 * and through QScrollBar otherwise. Each cached paint builds a Look from the style option and
 * redraws the pixmap only when it differs from the one last drawn.
 */
#include "views/widgets/CachedScrollBar.h"

#include <QGuiApplication>
#include <QPainter>

namespace vantrel {

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

CachedScrollBar::Look CachedScrollBar::lookOf(const QStyleOptionSlider& option, qreal ratio, const QStyle* style) {
  return {.rect = option.rect,
          .state = static_cast<int>(option.state),
          .direction = option.direction,
          .palette = option.palette.cacheKey(),
          .minimum = option.minimum,
          .maximum = option.maximum,
          .position = option.sliderPosition,
          .pageStep = option.pageStep,
          .upsideDown = option.upsideDown,
          .ratio = ratio,
          .style = style};
}

void CachedScrollBar::paintEvent(QPaintEvent* event) {
  // Hovered and pressed parts come from the scroll bar's own record of the pointer.
  if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
    // Dropping the pixmap forces a fresh drawing at the next idle paint, even if the Look is
    // unchanged.
    drawing_ = QPixmap();
    QScrollBar::paintEvent(event);
    return;
  }
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  const qreal ratio = devicePixelRatioF();
  const Look look = lookOf(option, ratio, style());
  if (drawing_.isNull() || !(look == drawn_)) {
    // The pixmap is sized in device pixels: at ratio 1.5 a 10 by 200 bar gets 15 by 300, while
    // painting stays in widget coordinates.
    drawing_ = QPixmap(size() * ratio);
    drawing_.setDevicePixelRatio(ratio);
    drawing_.fill(Qt::transparent);
    QPainter painter(&drawing_);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    drawn_ = look;
  }
  QPainter(this).drawPixmap(0, 0, drawing_);
}

}  // namespace vantrel

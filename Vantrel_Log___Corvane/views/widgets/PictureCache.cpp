/*
 * Keeps the widget's pixmap in device pixels and replaces it only when size or pixel ratio differ.
 */
#include "views/widgets/PictureCache.h"

#include <QPainter>
#include <QWidget>

namespace vantrel {

bool PictureCache::fits(const QWidget& widget) const {
  return !picture_.isNull() && picture_.deviceIndependentSize() == QSizeF(widget.size()) &&
         picture_.devicePixelRatio() == widget.devicePixelRatioF();
}

QPainter PictureCache::begin(const QWidget& widget) {
  if (!fits(widget)) {
    const qreal ratio = widget.devicePixelRatioF();
    // A 100 by 40 widget at ratio 2 gets 200 by 80 pixels, still painted in widget coordinates.
    picture_ = QPixmap(widget.size() * ratio);
    picture_.setDevicePixelRatio(ratio);
  }
  return QPainter(&picture_);
}

void PictureCache::lay(QPainter& painter) const { painter.drawPixmap(0, 0, picture_); }

}  // namespace vantrel

#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace vantrel {

/// The whole picture of a widget that paints every pixel it covers, kept between repaints: a
/// widget painted again without having changed (the window's repaint, a parent's render) lays it
/// down in one copy. It is painted afresh after `invalidate`, and when the widget's size or pixel
/// ratio changed.
class PictureCache {
 public:
  /// The widget now draws differently: the next `draw` paints afresh.
  void invalidate() { valid_ = false; }

  /// Lays `widget`'s picture down at its origin with `painter`, painting it first with `paint`
  /// (which takes a painter over the picture, in the widget's own coordinates) when it is stale.
  template <class Paint>
  void draw(QPainter& painter, const QWidget& widget, Paint paint) {
    if (widget.width() <= 0 || widget.height() <= 0) return;
    if (!fits(widget) || !valid_) {
      QPainter on = begin(widget);
      paint(on);
      valid_ = true;
    }
    lay(painter);
  }

 private:
  bool fits(const QWidget& widget) const;
  /// A painter over the picture, sized for `widget`.
  QPainter begin(const QWidget& widget);
  void lay(QPainter& painter) const;

  bool valid_ = false;
  QPixmap picture_;
};

}  // namespace vantrel

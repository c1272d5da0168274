#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace vantrel {

/// A widget's whole picture, kept between repaints: a widget that is painted again without having
/// changed (the window's repaint, a parent's render) lays it down in one copy. It is painted
/// afresh after `invalidate`, and when the widget's size or pixel ratio changed.
/// An opaque picture is painted over nothing, as a widget that fills all it covers; any other is
/// painted over transparency and laid over what lies beneath.
class PictureCache {
 public:
  explicit PictureCache(bool opaque) : opaque_(opaque) {}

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
  /// A painter over the picture, sized for `widget` and cleared when it is not opaque.
  QPainter begin(const QWidget& widget);
  void lay(QPainter& painter) const;

  bool opaque_;
  bool valid_ = false;
  QPixmap picture_;
};

}  // namespace vantrel

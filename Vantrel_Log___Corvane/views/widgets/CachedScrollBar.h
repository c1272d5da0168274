#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace vantrel {

/// A scroll bar that keeps its last drawing and shows it again while nothing it draws from has
/// changed: the style's scroll bar is slow to draw (gradients over its whole length), and a board
/// repainted whole would otherwise spend more on it than on its tiles. While the pointer is over
/// it or a button is held, it draws afresh, so hovered and pressed parts show as the style draws
/// them.
class CachedScrollBar final : public QScrollBar {
  Q_OBJECT

 public:
  explicit CachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// What the drawing depends on when the scroll bar is neither hovered nor pressed.
  struct Look {
    QRect rect;
    int state = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qint64 palette = 0;
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int pageStep = 0;
    bool upsideDown = false;
    qreal ratio = 0;
    const QStyle* style = nullptr;

    bool operator==(const Look&) const = default;
  };
  static Look lookOf(const QStyleOptionSlider& option, qreal ratio, const QStyle* style);

  QPixmap drawing_;
  Look drawn_;
};

}  // namespace vantrel

/*
 * Wraps a content widget and turns raw mouse and drag events on it into callbacks for hover, drop,
 * preview and click. A left press arms the tile; after that either enough movement starts a drag
 * or a release inside the tile counts as a click. Both paths clear the armed flag, so one press
 * cannot end as both.
 */
#include "views/boards/BoardTile.h"

#include <cmath>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace vantrel {

BoardTile::BoardTile(QWidget* content, double margin, QWidget* parent)
    : QWidget(parent), content_(content), margin_(static_cast<int>(std::lround(margin))) {
  content_->setParent(this);
  content_->move(margin_, margin_);
  setAcceptDrops(true);
}

// Sized here rather than on resize: a hidden board gets no resize events until it is shown.
void BoardTile::setTileSize(QSize size) {
  // With a margin of 4, a size of 200 by 100 makes the widget 208 by 108 and puts the content at
  // (4, 4).
  resize(size + QSize(2 * margin_, 2 * margin_));
  content_->setGeometry(QRect(QPoint(margin_, margin_), size));
}

void BoardTile::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressedAt_ = event->position().toPoint();
}

void BoardTile::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Disarmed before exec(), which does not return until the drag ends, so no second drag or click
  // can come from this press.
  pressed_ = false;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setText(payload);
  drag->setMimeData(data);
  if (preview) {
    drag->setPixmap(preview());
    // The press was measured from the widget's corner, but the preview starts at the content's, so
    // the margin is taken off.
    drag->setHotSpot(pressedAt_ - content_->pos());
  }
  drag->exec(Qt::MoveAction);
}

void BoardTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (clicked && onClick) onClick();
}

void BoardTile::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasText()) return;
  event->acceptProposedAction();
  if (onHover) onHover(true);
}

void BoardTile::dragLeaveEvent(QDragLeaveEvent*) {
  if (onHover) onHover(false);
}

void BoardTile::dropEvent(QDropEvent* event) {
  if (onHover) onHover(false);
  const QString text = event->mimeData()->hasText() ? event->mimeData()->text() : QString();
  if (onDrop && onDrop(text)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

}  // namespace vantrel

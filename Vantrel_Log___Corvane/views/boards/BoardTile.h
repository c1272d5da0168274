#pragma once

#include <functional>

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace vantrel {

/// One place on a board: a tile with a margin around it that can be dragged onto another place.
/// A drag carries `payload` as plain text. The board decides what a drag held over the place and a
/// drop on it mean; the place keeps nothing but where a press started.
class BoardTile final : public QWidget {
  Q_OBJECT

 public:
  /// `content` is placed inside the margin and owned by the place.
  BoardTile(QWidget* content, double margin, QWidget* parent = nullptr);

  QString payload;
  /// A drag came over the place (true) or left it (false).
  std::function<void(bool over)> onHover;
  /// A drop of `text` (empty when nothing was dropped); true accepts it.
  std::function<bool(const QString& text)> onDrop;
  /// What the pointer carries while this place is dragged.
  std::function<QPixmap()> preview;
  /// A click on the place: pressed and released without a drag.
  std::function<void()> onClick;

  QWidget& content() { return *content_; }
  /// Gives the tile inside the margin `size`.
  void setTileSize(QSize size);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* content_;
  int margin_;
  QPoint pressedAt_;
  bool pressed_ = false;
};

}  // namespace vantrel

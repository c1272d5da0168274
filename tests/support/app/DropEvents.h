#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>

namespace vantrel::test {

// A real drag cannot run offscreen: these send the events a drag over `target` ends with.

/// Drags `data` over the middle of `target` and drops it there; whether the drop was taken.
inline bool dropOn(QWidget& target, const QMimeData& data) {
  const QPoint at = target.rect().center();
  QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  QDropEvent dropped(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &dropped);
  return dropped.isAccepted();
}

/// A drag payload of plain text.
inline std::unique_ptr<QMimeData> textPayload(const QString& text) {
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  return data;
}

}  // namespace vantrel::test

#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vantrel::test {

/// Counts what Qt does to a widget and everything in it, children that come later included: the
/// layouts it redoes, the geometry and visibility it changes, the paints.
class WidgetActivity final : public QObject {
 public:
  explicit WidgetActivity(QWidget& root) : root_(&root) { watch(root); }

  int events() const { return events_; }
  void reset() { events_ = 0; }
  /// Whether a timer is set for the widget or one in it: work still to come.
  bool timersPending() const {
    if (!root_) return false;
    const QAbstractEventDispatcher& loop = *QAbstractEventDispatcher::instance();
    if (!loop.registeredTimers(root_).isEmpty()) return true;
    for (QObject* child : root_->findChildren<QObject*>()) {
      if (!loop.registeredTimers(child).isEmpty()) return true;
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(*child);
        break;
      case QEvent::LayoutRequest:
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Paint:
      case QEvent::UpdateRequest:
      case QEvent::UpdateLater:
        ++events_;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void watch(QWidget& widget) {
    widget.installEventFilter(this);
    for (QWidget* child : widget.findChildren<QWidget*>()) child->installEventFilter(this);
  }

  QPointer<QWidget> root_;
  int events_ = 0;
};

/// Runs what Qt has pending for `root` and the widgets in it (layouts to redo, geometry and scroll
/// bars to send on, paints) until `quietTurns` turns of the event loop in a row lay out, move,
/// resize, show, hide and paint none of them, and no timer is set for any of them: what the last
/// change left to do is done, so a count of paints begun then sees only what comes after. Counted
/// in turns, never in time, so a slow machine only takes longer. False when the widgets were still
/// busy after `mostTurns` turns.
inline bool settleWidgets(QWidget& root, int quietTurns = 3, int mostTurns = 200) {
  WidgetActivity activity(root);
  int quiet = 0;
  for (int turn = 0; turn < mostTurns; ++turn) {
    activity.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    quiet = activity.events() == 0 && !activity.timersPending() ? quiet + 1 : 0;
    if (quiet == quietTurns) return true;
  }
  return false;
}

}  // namespace vantrel::test

/*
 * Translates Qt's mouse, wheel and pinch events into the callbacks stored in actions_, with
 * positions given as fractions of the width. A press decides whether a left-button gesture acts as
 * left or right, and controlDrag_ carries that choice through the moves to the release. Hover is
 * reported on entering, moving and leaving, whether or not a button is down.
 */
#include "views/replay/ScrubInput.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace vantrel {

namespace {

// Calling an empty std::function throws std::bad_function_call, hence the test.
template <class Action, class... Args>
void run(const Action& action, Args... args) {
  if (action) action(args...);
}

}  // namespace

ScrubInput::ScrubInput(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // A right press belongs to the track: no menu, and the press is not handed to the parent either.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

// A drag can run past the edges while the button is down, so the result is limited: x 250 on a
// width of 200 gives 1.
double ScrubInput::fraction(double x) const {
  const double across = width() >= 1 ? x / width() : x;
  return std::isnan(across) ? 0 : std::clamp(across, 0.0, 1.0);
}

void ScrubInput::hover(std::optional<double> x) const { run(actions_.hover, x); }

void ScrubInput::mousePressEvent(QMouseEvent* event) {
  const double x = fraction(event->position().x());
  if (event->button() == Qt::LeftButton) {
    // Modifiers are read only here. Letting go of Control in mid-drag therefore cannot pair a
    // rightDown with a leftUp.
    controlDrag_ = event->modifiers().testFlag(Qt::ControlModifier);
    if (controlDrag_) {
      run(actions_.rightDown, x);
    } else {
      run(actions_.leftDown, x);
    }
  } else if (event->button() == Qt::RightButton) {
    run(actions_.rightDown, x);
  }
  event->accept();
}

void ScrubInput::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a quick double click is one more press on the track.
  mousePressEvent(event);
}

void ScrubInput::mouseMoveEvent(QMouseEvent* event) {
  const double x = fraction(event->position().x());
  if (event->buttons().testFlag(Qt::LeftButton)) {
    if (controlDrag_) {
      run(actions_.rightDrag, x);
    } else {
      run(actions_.leftDrag, x);
    }
  } else if (event->buttons().testFlag(Qt::RightButton)) {
    run(actions_.rightDrag, x);
  }
  // Reported after the drag action, so the receiver looks up the hover position in the window that
  // drag has just moved.
  hover(x);
  event->accept();
}

void ScrubInput::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (controlDrag_) {
      run(actions_.rightUp);
    } else {
      run(actions_.leftUp);
    }
    controlDrag_ = false;
  } else if (event->button() == Qt::RightButton) {
    run(actions_.rightUp);
  }
  event->accept();
}

void ScrubInput::enterEvent(QEnterEvent* event) {
  hover(fraction(event->position().x()));
  QWidget::enterEvent(event);
}

void ScrubInput::leaveEvent(QEvent* event) {
  hover(std::nullopt);
  QWidget::leaveEvent(event);
}

void ScrubInput::wheelEvent(QWheelEvent* event) {
  // The coasting after a flick would zoom on long after the fingers stopped: swallowed whole.
  if (event->phase() == Qt::ScrollMomentum) {
    event->accept();
    return;
  }
  const bool precise = !event->pixelDelta().isNull();
  // angleDelta counts 120 for one notch of a common wheel, so the division gives notches;
  // pixelDelta is used as it comes.
  const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
  const double dy = event->inverted() ? -delta.y() : delta.y();
  // Sideways and empty scrolls belong to whatever scrolls around the track.
  if (dy == 0 || std::abs(delta.y()) < std::abs(delta.x())) {
    event->ignore();
    return;
  }
  // Equal scrolls multiply the zoom equally, and scrolling back undoes them: one notch gives
  // 2^(1/3), about 1.26, and 30 pixels give 2^0.5, about 1.41.
  const double factor = std::pow(2.0, dy / (precise ? pixelsPerDoubling : linesPerDoubling));
  run(actions_.zoomBy, factor, fraction(event->position().x()));
  event->accept();
}

void ScrubInput::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

bool ScrubInput::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    const auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture's value is the change since the last event, so 0.1 becomes a factor of 1.1.
      run(actions_.zoomBy, 1 + gesture->value(), fraction(gesture->position().x()));
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace vantrel

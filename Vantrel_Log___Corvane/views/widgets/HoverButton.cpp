/*
 * Keeps the hover flag from enter and leave events, asking for a repaint each time before
 * QAbstractButton handles the event.
 */
#include "views/widgets/HoverButton.h"

#include <QEnterEvent>

namespace vantrel {

void HoverButton::enterEvent(QEnterEvent* event) {
  setHover(true);
  QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
  setHover(false);
  QAbstractButton::leaveEvent(event);
}

void HoverButton::setHover(bool hover) {
  hover_ = hover;
  update();
}

}  // namespace vantrel

#pragma once

#include <QAbstractButton>

namespace vantrel {

/// A button painted by its own view that knows whether the pointer is over it and repaints when
/// that changes. Qt's `underMouse` is not used because it only follows events the application
/// dispatches itself, not ones sent straight to the widget.
class HoverButton : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

  bool hover() const { return hover_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHover(bool hover);

  bool hover_ = false;
};

}  // namespace vantrel

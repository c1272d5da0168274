#pragma once

#include <functional>

#include "views/widgets/HoverButton.h"

namespace vantrel {

/// One choice of the gauge menu: a check mark, kept in its place when it does not show so every
/// title starts at the same point, then the title. The whole row takes the click and is filled
/// while the pointer is over it.
class MenuRow final : public HoverButton {
  Q_OBJECT

 public:
  MenuRow(const QString& title, bool checked, std::function<void()> action, QWidget* parent = nullptr);

  bool checked() const { return checked_; }

  /// Where the check mark is drawn.
  QRectF checkArea() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool checked_;
};

}  // namespace vantrel

#pragma once

#include <QAbstractButton>
#include <QPainterPath>

namespace vantrel {

/// The top bar's cheat-sheet button: a borderless question mark in a circle, filled cyan while the
/// column is open, outlined and dim while it is closed.
class HelpButton final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int side = 18;

  explicit HelpButton(QWidget* parent = nullptr);

  /// Draws the open (filled) or the closed (outlined) mark.
  void setOpen(bool open);
  bool isOpen() const { return open_; }

  /// The question mark's outline, centred in `box`.
  static QPainterPath questionMark(const QRectF& box);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool open_ = false;
};

}  // namespace vantrel

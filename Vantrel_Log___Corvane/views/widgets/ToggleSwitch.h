#pragma once

#include "views/widgets/HoverButton.h"

namespace vantrel {

/// An on/off switch: a rounded track with a round knob, the knob at the right end on a cyan track
/// while on, at the left end on a dark track while off. A click anywhere on it flips it; it shows
/// no text of its own (the row it sits in names it).
class ToggleSwitch final : public HoverButton {
  Q_OBJECT

 public:
  static constexpr int trackWidth = 44;
  static constexpr int trackHeight = 24;

  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantrel

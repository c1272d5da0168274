#pragma once

#include <functional>

#include <QString>

#include "views/widgets/HoverButton.h"

namespace vantrel {

/// One tick row of the logged-columns chooser: a box, ticked while the channel is on, and the
/// channel's caption on one line, cut with "…" when too long. The whole row takes the click; it
/// lightens while the pointer is over it.
class ColumnToggle final : public HoverButton {
  Q_OBJECT

 public:
  struct Fields {
    QString caption;
    bool on = false;
    std::function<void()> toggle;  ///< run on click
  };

  static constexpr int rowHeight = 44;
  static constexpr double boxSide = 18;
  static constexpr double sidePadding = 10;
  static constexpr double boxGap = 9;
  static constexpr double captionPixels = 14;

  explicit ColumnToggle(Fields fields, QWidget* parent = nullptr);

  /// Shows new fields; repaints only when the caption or the tick changed.
  void setFields(Fields fields);
  const Fields& fields() const { return fields_; }

  /// Where the box and the caption lie.
  QRectF boxRect() const;
  QRectF captionRect() const;
  /// The caption as drawn in the row's width.
  QString shownCaption() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Fields fields_;
};

}  // namespace vantrel

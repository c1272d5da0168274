#pragma once

#include <QWidget>

#include "model/StatusLine.h"

namespace vantrel {

class AppModel;

/// The band under the tachometer that says what the logger is doing: the model's status line on
/// one line, cut with "…" at its end when too long, coloured red in trouble, cyan in a replay,
/// bright while connecting and dim otherwise.
class StatusStrip final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int bandHeight = 34;
  static constexpr double inset = 18;  ///< the text's room at the left and right
  static constexpr double textPixels = 40.0 / 3;

  explicit StatusStrip(AppModel& model, QWidget* parent = nullptr);

  /// The line shown.
  const StatusLine& line() const { return line_; }
  /// The text as drawn in the strip's width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  AppModel& model_;
  StatusLine line_;
};

}  // namespace vantrel

#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vantrel {

class SuiteState;

/// What the Tune section shows in this edition: that Tune is locked, why, and the way back to the
/// Log section, which Return takes too.
class TuneLockedView final : public QWidget {
  Q_OBJECT

 public:
  /// The widest the paragraph grows, however wide the window.
  static constexpr int paragraphWidth = 620;

  explicit TuneLockedView(SuiteState& suite, QWidget* parent = nullptr);

  QLabel& paragraph() const { return *paragraph_; }
  QPushButton& backButton() const { return *back_; }

 private:
  QLabel* paragraph_ = nullptr;
  QPushButton* back_ = nullptr;
};

}  // namespace vantrel

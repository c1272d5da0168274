#pragma once

#include <array>

#include <QWidget>

#include "model/SuiteState.h"

class QAbstractButton;

namespace vantrel {

/// The segmented control of the top bar: one checkable segment per section, "Log",
/// "Tune (Locked)" and "Listen", 300 pixels wide in all. It only shows what it is told and reports
/// the segment chosen; the shell decides whether the section changes.
class SectionPicker final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int pickerWidth = 300;
  static constexpr int pickerHeight = 22;

  explicit SectionPicker(QWidget* parent = nullptr);

  /// Checks the segment of `shown` alone.
  void showSection(SuiteSection shown);

  /// The segment of `section`, for the views' tests.
  QAbstractButton& segment(SuiteSection section) const;

 signals:
  void chosen(vantrel::SuiteSection section);

 private:
  std::array<QAbstractButton*, 3> segments_{};
};

}  // namespace vantrel

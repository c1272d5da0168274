#pragma once

#include <QWidget>

namespace vantrel {

class SuiteState;

/// The cheat-sheet column at the window's right, 380 pixels wide. Its tabs are not built yet, so
/// it is the empty column they will fill.
class HelpPane final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int paneWidth = 380;

  explicit HelpPane(SuiteState& suite, QWidget* parent = nullptr);
};

}  // namespace vantrel

#pragma once

#include <QWidget>

class QAbstractButton;
class QScrollArea;

namespace vantrel {

class SuiteState;
struct HelpTab;

/// The cheat-sheet column at the window's right, 380 pixels wide whatever the window's width: a
/// header band with its caption and close mark, then the tab of the section the window shows, in a
/// column that scrolls. It follows `SuiteState::section` at once and only ever changes
/// `SuiteState::showHelp`, from its close mark.
class HelpPane final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int paneWidth = 380;

  explicit HelpPane(SuiteState& suite, QWidget* parent = nullptr);

  /// The tab shown.
  const HelpTab& tab() const { return *tab_; }
  /// The close mark, "Hide (Ctrl+/)".
  QAbstractButton& closeButton() const { return *close_; }
  QScrollArea& scrollArea() const { return *scroll_; }

 private:
  QWidget* makeHeader();
  void showTab(const HelpTab& tab);

  SuiteState& suite_;
  const HelpTab* tab_ = nullptr;
  QAbstractButton* close_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace vantrel

#pragma once

#include <QWidget>

#include "model/SuiteState.h"

class QLabel;
class QStackedWidget;

namespace vantrel {

class AppModel;
class HelpButton;
class HelpPane;
class ListenModel;
class SectionPicker;

/// The frame of the window: a thin top bar with the section picker, a banner that says what the
/// shown section does and the cheat-sheet button; under it the shown section and, while open, the
/// cheat-sheet column at its right. It keeps nothing of its own: what it shows follows the window
/// state, LISTEN and, while quitting, the logger at every change.
class SuiteShell final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int topBarHeight = 32;

  SuiteShell(SuiteState& suite, AppModel& log, ListenModel& listen, QWidget* parent = nullptr);

  /// Shows `section`, unless a LISTEN recording runs and `section` is not Listen: the window then
  /// stays on LISTEN, silently (the banner says why).
  void selectSection(SuiteSection section);

  SectionPicker& picker() const { return *picker_; }
  QLabel& banner() const { return *banner_; }
  QLabel& listeningMark() const { return *listening_; }
  HelpButton& helpButton() const { return *helpButton_; }
  /// The view of the section shown.
  QWidget& content() const;
  /// The cheat-sheet column; hidden while closed.
  HelpPane& helpPane() const { return *helpPane_; }

 private:
  QWidget* makeTopBar();
  void refresh();
  void showBanner();

  SuiteState& suite_;
  AppModel& log_;
  ListenModel& listen_;
  SectionPicker* picker_ = nullptr;
  QLabel* banner_ = nullptr;
  QLabel* listening_ = nullptr;
  HelpButton* helpButton_ = nullptr;
  QStackedWidget* sections_ = nullptr;
  QWidget* helpDivider_ = nullptr;
  HelpPane* helpPane_ = nullptr;
};

}  // namespace vantrel

#pragma once

#include <QMainWindow>
#include <QPointer>

class QStackedLayout;

namespace vantrel {

class AppMenuBar;
class IntroView;
class KeyFilter;
class SuiteModels;
class SuiteShell;

/// The application's one window: its menu bar, under it the shell over the three sections and, over
/// the shell while `SuiteState::showIntro` holds, the title screen. When it first shows it joins the
/// models (and, with the "simulate" setting on, starts the simulated session) and starts filtering
/// the logger's keys; closing it quits the program. A quit keeps the window up, saying so, until
/// the pull it closes is written.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  /// The smallest size of the window's content, in logical pixels.
  static constexpr QSize minimumContentSize{1100, 700};

  /// "Vantrel Log – Corvane".
  static QString title();

  explicit MainWindow(SuiteModels& models, QWidget* parent = nullptr);

  SuiteShell& shell() const { return *shell_; }
  AppMenuBar& menus() const { return *menus_; }
  /// The title screen while it shows; null otherwise.
  IntroView* intro() const;

  /// Full screen, or back to the maximised window: the one toggle behind the keys and the menus.
  void toggleFullScreen();

  /// Asks the program to end, as closing the window does: `quitRequested`, then, once the pull the
  /// quit closes is written (`SuiteModels::quitWhenSaved`), the application's quit, which closes
  /// the window.
  void requestQuit();

 signals:
  void quitRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  /// Closing the window is a quit: the window stays until the quit's saves are written.
  void closeEvent(QCloseEvent* event) override;

 private:
  /// Puts the title screen over the shell, or takes it away, as `SuiteState::showIntro` says.
  void followIntro();

  SuiteModels& models_;
  QStackedLayout* layers_ = nullptr;
  SuiteShell* shell_ = nullptr;
  AppMenuBar* menus_ = nullptr;
  QPointer<IntroView> intro_;
  KeyFilter* keyFilter_ = nullptr;
  bool saved_ = false;  // the quit's saves are written: the window may close
};

}  // namespace vantrel

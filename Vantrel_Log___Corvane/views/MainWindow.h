#pragma once

#include <QMainWindow>

namespace vantrel {

class KeyFilter;
class SuiteModels;
class SuiteShell;

/// The application's one window: the shell over the three sections. When it first shows it joins
/// the models (and, with the "simulate" setting on, starts the simulated session) and starts
/// filtering the logger's keys; closing it quits the program.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  /// The smallest size of the window's content, in logical pixels.
  static constexpr QSize minimumContentSize{1100, 700};

  /// "Vantrel Log – Corvane".
  static QString title();

  explicit MainWindow(SuiteModels& models, QWidget* parent = nullptr);

  SuiteShell& shell() const { return *shell_; }

  /// Full screen, or back to the maximised window: the one toggle behind the keys and the menus.
  void toggleFullScreen();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SuiteModels& models_;
  SuiteShell* shell_ = nullptr;
  KeyFilter* keyFilter_ = nullptr;
};

}  // namespace vantrel

#pragma once

#include <QWidget>

class QStackedLayout;

namespace vantrel {

class AppModel;
class MainBoard;

/// The Log section: the datalogger's screen. It shows the MAIN board while page 0 is selected and
/// no panel covers it; the other pages, the panels, the header and the footer are not built yet,
/// so there it is the empty dark area they will fill.
class LogRootView final : public QWidget {
  Q_OBJECT

 public:
  explicit LogRootView(AppModel& log, QWidget* parent = nullptr);

  MainBoard& board() { return *board_; }
  /// Whether the MAIN board is what is shown.
  bool showsBoard() const;

 private:
  void showPage();

  AppModel& log_;
  QStackedLayout* stack_;
  MainBoard* board_;
  QWidget* placeholder_;
};

}  // namespace vantrel

#pragma once

#include <QWidget>

class QStackedLayout;

namespace vantrel {

class AppModel;
class MainBoard;
class PageBoard;

/// The Log section: the datalogger's screen. While no panel covers the board it shows the MAIN
/// board on page 0 and a user page's board on the pages from 2; the performance page, the panels,
/// the header and the footer are not built yet, so there it is the empty dark area they will fill.
class LogRootView final : public QWidget {
  Q_OBJECT

 public:
  explicit LogRootView(AppModel& log, QWidget* parent = nullptr);

  MainBoard& board() { return *board_; }
  /// Whether the MAIN board is what is shown.
  bool showsBoard() const;
  /// The user page's board shown; null while none is.
  PageBoard* pageBoard() const { return pageBoard_; }

 private:
  void showPage();

  AppModel& log_;
  QStackedLayout* stack_;
  MainBoard* board_;
  PageBoard* pageBoard_ = nullptr;  ///< made afresh for every user page shown
  QWidget* placeholder_;
};

}  // namespace vantrel

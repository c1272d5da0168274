#pragma once

#include <QWidget>

class QStackedLayout;

namespace vantrel {

class AppModel;
class ArcTach;
class MainBoard;
class Masthead;
class PageBoard;
class StatusStrip;

/// The Log section: the datalogger's screen. From the top: the masthead, the tachometer band, the
/// status strip, then, while no panel covers it, the MAIN board on page 0 and a user page's board
/// on the pages from 2. The performance page, the panels and the footer are not built yet, so
/// there it is the empty dark area they will fill.
class LogRootView final : public QWidget {
  Q_OBJECT

 public:
  explicit LogRootView(AppModel& log, QWidget* parent = nullptr);

  Masthead& masthead() { return *masthead_; }
  ArcTach& tach() { return *tach_; }
  StatusStrip& statusStrip() { return *strip_; }
  MainBoard& board() { return *board_; }
  /// Whether the MAIN board is what is shown.
  bool showsBoard() const;
  /// The user page's board shown; null while none is.
  PageBoard* pageBoard() const { return pageBoard_; }

  /// The check-engine lamp's click: the trouble-code page, whatever panel was open.
  void openCodes();

 private:
  void showPage();
  void refreshTach();

  AppModel& log_;
  Masthead* masthead_;
  ArcTach* tach_;
  StatusStrip* strip_;
  QStackedLayout* stack_;
  MainBoard* board_;
  PageBoard* pageBoard_ = nullptr;  ///< made afresh for every user page shown
  QWidget* placeholder_;
};

}  // namespace vantrel

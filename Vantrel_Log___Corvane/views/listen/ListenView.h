#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "model/ListenModel.h"
#include "views/listen/ListenBar.h"

namespace vantrel {

class AppModel;
class BigButton;
class FooterTextArea;
class ListenLogsView;
class ListenScreen;

/// The Listen section: the LISTEN screen over a bar of controls (LISTEN, RECORD, LOGS and, while
/// the logger runs, DISCONNECT LOGGER) with a hint at its end. It keeps no state of its own: the
/// screen and the bar follow LISTEN and the logger at every change, LISTEN is told the screen's
/// size (the video takes it), the recordings browser opens over the window while LISTEN asks for
/// it, and each showing installs the renderer of the video's frames.
class ListenView final : public QWidget {
  Q_OBJECT

 public:
  /// Wider screens are drawn at this scale for the video, as the video is made at half size.
  static constexpr double halfScaleAbove = 1920;

  ListenView(ListenModel& listen, AppModel& log, QWidget* parent = nullptr);

  /// The LISTEN screen of `listen` as one video frame: drawn at LISTEN's screen size into a
  /// premultiplied ARGB32 image (BGRA in memory), at half scale when wider than `halfScaleAbove`.
  /// `log`: the logger, for the screen's header; none counts as not running.
  static ListenModel::Frame renderFrame(const ListenModel& listen, const AppModel* log);
  /// The DISCONNECT LOGGER action.
  static void disconnectLogger(AppModel& log);

  ListenScreen& screen() const { return *screen_; }
  BigButton& listenButton() const { return bar_->listenButton(); }
  BigButton& recordButton() const { return bar_->recordButton(); }
  BigButton& logsButton() const { return bar_->logsButton(); }
  BigButton& disconnectButton() const { return bar_->disconnectButton(); }
  FooterTextArea& hint() const { return bar_->hint(); }
  /// The control bar under the screen.
  ListenBar& bar() const { return *bar_; }
  /// The recordings browser while it is open; none otherwise.
  ListenLogsView* logsSheet() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ListenBar* makeBar();
  void refresh();
  void keepScreenSize();
  void showLogsSheet(bool show);
  /// Opens the recordings browser over the window; closing it tells LISTEN.
  void openLogsSheet();
  void installRenderer();

  ListenModel& listen_;
  AppModel& log_;
  ListenScreen* screen_ = nullptr;
  ListenBar* bar_ = nullptr;
  QPointer<ListenLogsView> sheet_;
};

}  // namespace vantrel

#pragma once

#include <filesystem>
#include <future>
#include <memory>

#include <QWidget>

#include "model/AppModel.h"
#include "replay/LogSummary.h"
#include "replay/PullFile.h"

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace vantrel {

class BigButton;
class ChartAndGrid;
class DataGrid;
class OpenWithButton;
class TraceChart;

/// One recorded pull inside the Log section: its name, its one-line summary, its chart and its
/// table, over a bar with REPLAY, OPEN WITH... and CLOSE. The file is read away from the main
/// thread; until it is, the summary line reads "reading…" and the buttons already work. A viewer
/// closed while its file loads drops the result when it comes.
///
/// In a viewer too short for the chart's full height over a few rows of the table, the bar moves
/// up beside the title and the summary line when they leave it the width, and the padding narrows.
/// Where the chart even at its least height would leave the table fewer than its few rows, the
/// chart folds away and a SHOW CHART button, first in the bar, brings it back (and HIDE CHART
/// folds it again).
class LogViewer final : public QWidget {
  Q_OBJECT

 public:
  /// What loading gives: the pull (none when the file could not be read) and its summary.
  struct Loaded {
    std::shared_ptr<const PullFile> file;
    LogSummary summary;
  };

  LogViewer(AppModel& model, std::filesystem::path url, QWidget* parent = nullptr);
  ~LogViewer() override;

  /// Reads the pull, then summarises it: the file is read twice, once by each. Any thread.
  static Loaded load(const std::filesystem::path& url);

  /// REPLAY: asks the model to open the pull as a replay.
  void replay();
  /// Shows `panel` instead of the viewer; CLOSE gives the list of pulls.
  void close(AppModel::Panel panel);
  using QWidget::close;

  const std::filesystem::path& url() const { return url_; }
  /// Ready once the load has ended, whether or not a viewer was left to show it.
  const std::shared_future<void>& loading() const { return loading_; }
  /// Whether the load has come back.
  bool loaded() const { return loaded_; }

  QLabel& title() const { return *title_; }
  QLabel& summaryLine() const { return *summaryLine_; }
  QLabel& replayError() const { return *replayError_; }
  /// The chart over the grid, and each of them; null until a readable file has loaded.
  ChartAndGrid* chartAndGrid() const { return chartAndGrid_; }
  TraceChart* chart() const;
  DataGrid* grid() const;
  BigButton& replayButton() const { return *replayButton_; }
  OpenWithButton& openWithButton() const { return *openWith_; }
  BigButton& closeButton() const { return *closeButton_; }
  /// SHOW CHART or HIDE CHART, first in the bar while the room is short; null until a readable
  /// file has loaded.
  BigButton* foldButton() const { return foldButton_; }
  /// The bar of the actions, and whether it stands beside the title rather than at the foot.
  QWidget& actionBar() const { return *bar_; }
  bool barBeside() const { return barBeside_; }

 signals:
  /// The load has come back and what it found is shown.
  void finishedLoading();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void startLoading();
  void showLoaded(const Loaded& loaded);
  void showReplayError();
  QWidget* bottomBar();
  /// Puts the bar at the foot, or beside the title where the viewer is short and wide enough.
  void placeBar();
  /// The width the fold button and its gap would add to the bar while the button is hidden.
  int hiddenFoldButtonWidth() const;

  AppModel& model_;
  std::filesystem::path url_;
  std::shared_future<void> loading_;
  bool loaded_ = false;
  QVBoxLayout* layout_;
  QWidget* head_ = nullptr;
  QHBoxLayout* headRow_ = nullptr;
  QSpacerItem* barGapItem_ = nullptr;
  QWidget* bar_ = nullptr;
  QHBoxLayout* barRow_ = nullptr;
  bool barBeside_ = false;
  QLabel* title_;
  QLabel* summaryLine_;
  QLabel* replayError_;
  ChartAndGrid* chartAndGrid_ = nullptr;
  BigButton* replayButton_ = nullptr;
  OpenWithButton* openWith_ = nullptr;
  BigButton* closeButton_ = nullptr;
  BigButton* foldButton_ = nullptr;
};

}  // namespace vantrel

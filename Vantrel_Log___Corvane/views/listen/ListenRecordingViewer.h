#pragma once

#include <filesystem>
#include <future>
#include <memory>

#include <QDialog>

#include "replay/PullFile.h"

class QLabel;
class QVBoxLayout;

namespace vantrel {

class BigButton;
class ChartAndGrid;
class DataGrid;
class TraceChart;

/// A LISTEN recording's chart and table, as the pull viewer draws a pull's, under the file's name
/// and over a CLOSE row. Shown over the LISTEN recordings browser. The file is read once, away
/// from the main thread, when the viewer is made; a file that cannot be read leaves only its name
/// and CLOSE.
class ListenRecordingViewer final : public QDialog {
  Q_OBJECT

 public:
  explicit ListenRecordingViewer(std::filesystem::path url, QWidget* parent = nullptr);
  ~ListenRecordingViewer() override;

  const std::filesystem::path& url() const { return url_; }
  /// Ready once the read has ended, whether or not the viewer was still there to show it.
  const std::shared_future<void>& loading() const { return loading_; }
  /// Whether the read has come back and what it found is shown.
  bool loaded() const { return loaded_; }

  QLabel& title() const { return *title_; }
  /// The chart over the grid, and each of them; null until a readable file has loaded.
  ChartAndGrid* chartAndGrid() const { return chartAndGrid_; }
  TraceChart* chart() const;
  DataGrid* grid() const;
  BigButton& closeButton() const { return *closeButton_; }

 signals:
  /// The read has come back and what it found is shown.
  void finishedLoading();

 private:
  void showRecording(const std::shared_ptr<const PullFile>& file);

  std::filesystem::path url_;
  std::shared_future<void> loading_;
  bool loaded_ = false;
  QVBoxLayout* stack_;
  QLabel* title_;
  ChartAndGrid* chartAndGrid_ = nullptr;
  BigButton* closeButton_ = nullptr;
};

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "replay/LogSummary.h"
#include "views/widgets/NewestRun.h"

class QLabel;
class QTableView;

namespace vantrel {

class AppModel;
class BigButton;
class ButtonBar;
class OpenWithButton;

/// The list of recorded pulls: every log of the pulls folder, newest first, one summarised row
/// each, with one selected and the actions on it: VIEW, REPLAY, OPEN WITH..., FOR TUNER (the
/// Accessport-layout copy), FOLDER, DELETE (to the Trash, also the Delete key) and CLOSE, and
/// LOG COLUMNS to the chooser of logged columns.
///
/// Listing reads every file, so it runs away from the main thread. Each listing carries a number;
/// only the newest one's result is shown, and none once the view is gone: a slow listing begun
/// before a delete cannot bring the trashed file back.
class LogsView final : public QWidget {
  Q_OBJECT

 public:
  /// One listed log: its summary and its canonical path, against which the pull being recorded
  /// is recognised however either path is spelled.
  struct Entry {
    LogSummary summary;
    std::filesystem::path canonical;
  };

  /// What the view reaches outside the model through; tests give their own.
  struct Hooks {
    using Summarizer = std::function<std::vector<Entry>(const std::vector<std::filesystem::path>&)>;
    /// Summarises the listed files, in order. Runs on a worker thread.
    Summarizer summarize = &LogsView::summarize;
    /// Shows a file in the file manager.
    std::function<void(const std::filesystem::path&)> reveal;
  };

  /// The columns of the table, in order.
  enum Column { recorded, length, rows, maxRpm, maxBoost, minAfr, knock, file, columnCount };

  explicit LogsView(AppModel& model, QWidget* parent = nullptr);
  LogsView(AppModel& model, Hooks hooks, QWidget* parent = nullptr);
  ~LogsView() override;

  /// Lists the pulls folder and summarises its logs in the background.
  void reload();
  /// The summaries of the listed files, in their order, each with its canonical path. Any thread.
  static std::vector<Entry> summarize(const std::vector<std::filesystem::path>& files);

  const std::vector<Entry>& logs() const { return logs_; }
  const std::optional<std::filesystem::path>& selected() const { return selected_; }
  /// Selects the listed log at `url`; nothing for a file not listed.
  void select(const std::filesystem::path& url);
  /// The number of listings started; a listing's result is kept only while it is the newest.
  std::uint64_t generation() const { return listing_.started(); }

  /// VIEW: the pull viewer of the selected file.
  void view();
  /// REPLAY: asks the model to replay the selected file.
  void replay();
  /// FOR TUNER: writes the selected pull's Accessport-layout copy in the background, then reports.
  void exportForTuner();
  /// FOLDER: shows the selected file in the file manager.
  void reveal();
  /// DELETE: asks, then moves the selected file to the Trash.
  void deleteSelected();

  /// A cell's text for a summary, as the table shows it.
  static QString cellText(Column column, const LogSummary& summary);
  /// LENGTH: whole seconds rounded half away from zero and " s"; "-" when not a whole 64-bit count.
  static QString lengthText(double seconds);

  QLabel& title() const { return *title_; }
  QLabel& folder() const { return *folder_; }
  BigButton& logColumnsButton() const { return *logColumns_; }
  QTableView& table() const { return *table_; }
  QLabel& emptyText() const { return *empty_; }
  QLabel& replayError() const { return *replayError_; }
  BigButton& viewButton() const { return *viewButton_; }
  BigButton& replayButton() const { return *replayButton_; }
  OpenWithButton& openWithButton() const { return *openWith_; }
  BigButton& forTunerButton() const { return *forTunerButton_; }
  BigButton& folderButton() const { return *folderButton_; }
  BigButton& deleteButton() const { return *deleteButton_; }
  BigButton& closeButton() const { return *closeButton_; }

 signals:
  /// A listing's result was taken into the table.
  void listed();
  /// A FOR TUNER copy came back and was reported.
  void exported();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Rows;

  void loaded(std::vector<Entry> entries);
  void showSelection();
  void refreshLogColumns();
  void refreshRecording();
  void showReplayError();
  bool isRecording(const Entry& entry) const;
  const Entry* selectedEntry() const;
  QWidget* header();
  QWidget* tableArea();
  QWidget* actionBar();
  void updateActions();

  AppModel& model_;
  Hooks hooks_;
  std::vector<Entry> logs_;
  std::optional<std::filesystem::path> selected_;
  NewestRun<std::vector<Entry>> listing_;
  std::optional<std::filesystem::path> recording_;  // canonical
  Rows* rows_;
  QLabel* title_;
  QLabel* folder_;
  BigButton* logColumns_;
  QTableView* table_;
  QLabel* empty_;
  QLabel* replayError_;
  ButtonBar* bar_ = nullptr;
  BigButton* viewButton_ = nullptr;
  BigButton* replayButton_ = nullptr;
  OpenWithButton* openWith_ = nullptr;
  BigButton* forTunerButton_ = nullptr;
  BigButton* folderButton_ = nullptr;
  BigButton* deleteButton_ = nullptr;
  BigButton* closeButton_ = nullptr;
};

}  // namespace vantrel

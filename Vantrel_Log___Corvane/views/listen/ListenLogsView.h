#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "replay/ListenLogRow.h"
#include "views/widgets/NewestRun.h"
#include "views/listen/ListenNoteSheet.h"
#include "views/listen/ListenRecordingViewer.h"

class QLabel;
class QTableView;

namespace vantrel {

class AppModel;
class BigButton;
class ButtonBar;
class OpenWithButton;

/// The browser of LISTEN recordings: every LISTEN CSV of the pulls folder (with its note and screen
/// video beside it) and every screen video whose CSV is not listed, newest first, one line of
/// figures each, with one selected and the actions on it: VIEW (the chart and table), NOTE, VIDEO
/// (in the desktop's player), OPEN WITH..., FOLDER (in the file manager), DELETE (the recording's
/// files to the Trash) and CLOSE. It writes no file.
///
/// A dialog meant to be made afresh for each showing and opened window-modal over the LISTEN view:
///
///     auto* logs = new ListenLogsView(model, this);
///     logs->setAttribute(Qt::WA_DeleteOnClose);
///     logs->open();
///
/// Each time it comes on screen it lists the folder, reading every LISTEN CSV in full away from
/// the main thread; only the newest listing's result is shown, and none once the dialog is gone.
class ListenLogsView final : public QDialog {
  Q_OBJECT

 public:
  /// What the browser reaches outside the model through; tests give their own.
  struct Hooks {
    using Lister = std::function<std::vector<ListenLogRow>(const std::filesystem::path& folder)>;
    /// The rows of a folder, in the order shown. Runs on a worker thread.
    Lister list = &ListenLogsView::listRows;
    /// Shows a file in the file manager.
    std::function<void(const std::filesystem::path&)> reveal;
  };

  explicit ListenLogsView(AppModel& model, QWidget* parent = nullptr);
  ListenLogsView(AppModel& model, Hooks hooks, QWidget* parent = nullptr);
  ~ListenLogsView() override;

  /// The rows of `folder`, newest first: one per LISTEN CSV, then one per "listen-*.mp4" video that
  /// is no CSV's video; rows of equal time keep that order and undated rows come last. Any thread.
  static std::vector<ListenLogRow> listRows(const std::filesystem::path& folder);

  /// Lists the pulls folder again in the background; the selection stays on its recording while
  /// that is still listed, else moves to the newest.
  void reload();

  const std::vector<ListenLogRow>& rows() const { return rows_; }
  const std::optional<std::filesystem::path>& selected() const { return selected_; }
  /// The recording in the viewer, while the viewer is up.
  const std::optional<std::filesystem::path>& viewing() const { return viewing_; }
  /// The note on the note sheet, while the sheet is up.
  const std::optional<std::string>& noteText() const { return noteText_; }
  /// The number of listings started; a listing's result is kept only while it is the newest.
  std::uint64_t generation() const { return listing_.started(); }

  /// Selects the listed row of `url`; nothing for a file not listed.
  void select(const std::filesystem::path& url);
  /// VIEW: the chart and table of the selected recording.
  void view();
  /// NOTE: the selected recording's note.
  void showNote();
  /// VIDEO: the selected row's video in the desktop's player.
  void playVideo();
  /// FOLDER: shows the selected file in the file manager.
  void reveal();
  /// DELETE: asks, then moves the selected recording's files to the Trash.
  void deleteSelected();

  QLabel& title() const { return *title_; }
  QLabel& folder() const { return *folder_; }
  QTableView& table() const { return *table_; }
  QLabel& emptyText() const { return *empty_; }
  BigButton& viewButton() const { return *viewButton_; }
  BigButton& noteButton() const { return *noteButton_; }
  BigButton& videoButton() const { return *videoButton_; }
  OpenWithButton& openWithButton() const { return *openWith_; }
  BigButton& folderButton() const { return *folderButton_; }
  BigButton& deleteButton() const { return *deleteButton_; }
  BigButton& closeButton() const { return *closeButton_; }
  /// The viewer or note sheet on screen; null when none is.
  ListenRecordingViewer* viewer() const { return viewer_; }
  ListenNoteSheet* noteSheet() const { return noteSheet_; }

 signals:
  /// A listing's result was taken into the table.
  void listed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Lines;
  using LineTexts = std::array<QString, ListenLogRow::columnCount>;
  /// A listing's result: the rows and, made beside them on the worker, their lines' texts.
  struct Listing {
    std::vector<ListenLogRow> rows;
    std::vector<LineTexts> texts;
  };

  void loaded(Listing listing);
  void showSelection();
  const ListenLogRow* selectedRow() const;
  /// The selected row when there is one and it has a CSV.
  const ListenLogRow* selectedRecording() const;
  QWidget* tableArea();
  QWidget* buttonRow();
  void updateButtons();

  AppModel& model_;
  Hooks hooks_;
  std::vector<ListenLogRow> rows_;
  std::vector<LineTexts> texts_;
  std::optional<std::filesystem::path> selected_;
  std::optional<std::filesystem::path> viewing_;
  std::optional<std::string> noteText_;
  NewestRun<Listing> listing_;
  Lines* lines_;
  QLabel* title_;
  QLabel* folder_;
  QTableView* table_ = nullptr;
  QLabel* empty_ = nullptr;
  ButtonBar* buttons_ = nullptr;
  BigButton* viewButton_ = nullptr;
  BigButton* noteButton_ = nullptr;
  BigButton* videoButton_ = nullptr;
  OpenWithButton* openWith_ = nullptr;
  BigButton* folderButton_ = nullptr;
  BigButton* deleteButton_ = nullptr;
  BigButton* closeButton_ = nullptr;
  QPointer<ListenRecordingViewer> viewer_;
  QPointer<ListenNoteSheet> noteSheet_;
};

}  // namespace vantrel

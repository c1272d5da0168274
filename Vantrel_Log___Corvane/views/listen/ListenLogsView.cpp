/*
 * Lists the pulls folder on a worker and shows the result as a table with one selected row and
 * buttons that act on it. reload starts a listing, loaded swaps its rows and texts in on arrival,
 * and showSelection then repaints, scrolls and updates the buttons. rows_ and texts_ run in
 * parallel, one entry per table line, and must be replaced together. The selection is kept as a
 * path rather than a row number, so it survives a new listing, and each action looks its row up
 * afresh.
 */
#include "views/listen/ListenLogsView.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QAbstractTableModel>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/ListenRecorder.h"
#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "model/AppModel.h"
#include "model/DesktopOpener.h"
#include "model/Prompter.h"
#include "views/desktop/OpenWithButton.h"
#include "views/desktop/Trash.h"
#include "views/listen/ListenNoteSheet.h"
#include "views/listen/ListenRecordingViewer.h"
#include "views/logs/ListCellPainter.h"
#include "views/logs/ListColumns.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/ButtonBar.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SheetLayout.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

constexpr int titleGap = 4;
constexpr int folderGap = 12;
constexpr int titleRowHeight = 30;
constexpr int lineHeight = 36;
constexpr int emptyPadding = 16;
constexpr int buttonGap = 12;

// The row's columns as the table lays them out.
ListColumns lineColumns() {
  ListColumns lines{.lineInset = 12, .fileInset = 24};
  for (const ListenLogRow::Column& column : ListenLogRow::columns) {
    lines.columns.push_back({.title = QString::fromUtf8(column.title.data(), static_cast<qsizetype>(column.title.size())),
                             .width = static_cast<int>(column.width),
                             .trailing = column.trailing});
  }
  // The recordings' names share their start ("listen-", the source, the day) and differ in the
  // time near their end, which a cut keeps.
  lines.columns.back().cut = Qt::ElideLeft;
  lines.columns.back().fileNames = true;
  return lines;
}

// Made on the first call and shared by the title row, the table and the cell painter, so that
// their columns line up.
const ListColumns& columns() {
  static const ListColumns made = lineColumns();
  return made;
}

std::string lowered(std::string text) {
  // The unsigned char matters: tolower is undefined for the negative values a plain char can give
  // for bytes beyond ASCII.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Letter case is ignored in both tests: "Listen-a.MP4" counts, "listen-a.csv" and "drive.mp4" do
// not.
bool isListenVideo(const fs::path& file) {
  return lowered(file.filename().string()).starts_with("listen-") && lowered(file.extension().string()) == ".mp4";
}

// The error_code form does not throw; a path that cannot be checked counts as absent.
bool fileExists(const fs::path& file) {
  std::error_code error;
  return fs::exists(file, error);
}

constexpr int barButtonWidth = 110;
constexpr int barButtonHeight = 44;

// A button of the button row, which gives it its width.
BigButton* barButton(const QString& caption, bool primary, std::function<void()> action) {
  return new BigButton(
      {.caption = caption, .primary = primary, .height = barButtonHeight, .size = 12, .action = std::move(action)});
}

// Works on a copy of the present fields, so the caption, size and action stay as they were; an
// unchanged state leaves the button untouched.
void enable(BigButton& button, bool enabled) {
  if (button.fields().enabled == enabled) return;
  BigButton::Fields fields = button.fields();
  fields.enabled = enabled;
  button.setFields(std::move(fields));
}

}  // namespace

// The table's lines: one per row, read straight from the browser's list.
class ListenLogsView::Lines final : public QAbstractTableModel {
 public:
  explicit Lines(ListenLogsView& view) : QAbstractTableModel(&view), view_(view) {}

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent would be a cell, and cells have no children: the table is flat.
    return parent.isValid() ? 0 : static_cast<int>(view_.rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(ListenLogRow::columnCount);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // The texts were made with the listing, so painting formats nothing. A row out of step with
    // texts_ throws here instead of reading past the end.
    return view_.texts_.at(static_cast<std::size_t>(index.row())).at(static_cast<std::size_t>(index.column()));
  }

  // Makes the table drop its old indexes and ask for counts and texts again; loaded calls it once
  // both lists are in place.
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  ListenLogsView& view_;
};

ListenLogsView::ListenLogsView(AppModel& model, QWidget* parent) : ListenLogsView(model, Hooks{}, parent) {}

ListenLogsView::ListenLogsView(AppModel& model, Hooks hooks, QWidget* parent)
    : QDialog(parent), model_(model), hooks_(std::move(hooks)), listing_(*this), lines_(new Lines(*this)),
      title_(textLabel(QString(), 44.0 / 3.0, true, Theme::cyan)),
      folder_(textLabel(QString::fromStdString(PullWriter::pullsFolder().string()), 12, false, Theme::dim)) {
  // A caller's own hook is kept; only an empty one is filled with the model's way.
  if (!hooks_.reveal) hooks_.reveal = [this](const fs::path& file) { model_.revealOnDesktop(file); };
  connect(&model_, &AppModel::fileGone, this, [this] { reload(); });
  setWindowTitle(QStringLiteral("LISTEN RECORDINGS"));
  QVBoxLayout* stack = sheetStack(*this, 0, {1000, 560});
  folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack->addWidget(title_);
  stack->addSpacing(titleGap);
  stack->addWidget(folder_);
  stack->addSpacing(folderGap);
  stack->addWidget(tableArea(), 1);
  stack->addSpacing(buttonGap);
  stack->addWidget(buttonRow());
  // Starts from an empty listing: a count of 0, the empty text in place of the table, and no row
  // to act on. It must come after tableArea and buttonRow, since it uses the widgets they make.
  loaded({});
}

// Pending listings report to wakes that go with the browser, so they report to nobody.
ListenLogsView::~ListenLogsView() = default;

void ListenLogsView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, as when a minimised window is restored; those
  // do not list the folder again.
  if (!event->spontaneous()) reload();
}

std::vector<ListenLogRow> ListenLogsView::listRows(const fs::path& folder) {
  std::vector<ListenLogRow> rows;
  for (const fs::path& csv : ListenRecorder::list(folder)) rows.push_back(ListenLogRow::fromCSV(csv));
  // Videos are matched by file name alone, so it does not matter how the folder part of a path is
  // written.
  std::set<fs::path> paired;
  for (const ListenLogRow& row : rows) {
    if (row.video) paired.insert(row.video->filename());
  }
  // A folder that cannot be listed adds no videos.
  std::error_code error;
  // Stepping with increment(error) rather than ++ keeps a failure midway from throwing; the loop
  // ends and the videos found so far stay.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path& file = entry->path();
    if (isListenVideo(file) && !paired.contains(file.filename())) rows.push_back(ListenLogRow::fromVideo(file));
  }
  // With rows at 11:00, none and 12:00 the order becomes 12:00, 11:00, none. Two undated rows
  // compare as equal, and the stable sort then leaves CSV rows ahead of videos, as they were
  // added.
  std::ranges::stable_sort(rows, [](const ListenLogRow& a, const ListenLogRow& b) {
    return a.when && (!b.when || *a.when > *b.when);
  });
  return rows;
}

void ListenLogsView::reload() {
  // Runs off the main thread, so it captures copies of the folder and the lister and never touches
  // the dialog, which may be gone before it ends.
  std::function<Listing()> work = [folder = PullWriter::pullsFolder(), list = hooks_.list] {
    Listing listing{.rows = list(folder), .texts = {}};
    listing.texts.reserve(listing.rows.size());
    for (const ListenLogRow& row : listing.rows) {
      const std::array<std::string, ListenLogRow::columnCount> cells = row.cells();
      LineTexts& texts = listing.texts.emplace_back();
      std::ranges::transform(cells, texts.begin(), [](const std::string& cell) { return QString::fromStdString(cell); });
    }
    return listing;
  };
  listing_.start(std::move(work), [this](Listing listing) { loaded(std::move(listing)); });
}

void ListenLogsView::loaded(Listing listing) {
  rows_ = std::move(listing.rows);
  texts_ = std::move(listing.texts);
  lines_->reset();
  // Looked up in the new rows, so this must follow the swap above. With b selected and a new list
  // of a and c, the selection moves to a; an empty list leaves none.
  if (!selectedRow()) selected_ = rows_.empty() ? std::nullopt : std::optional(rows_.front().url);
  title_->setText(QStringLiteral("LISTEN RECORDINGS   /   %1").arg(rows_.size()));
  empty_->setVisible(rows_.empty());
  table_->setVisible(!rows_.empty());
  showSelection();
  emit listed();
}

void ListenLogsView::select(const fs::path& url) {
  // An unlisted path leaves the present selection as it is.
  if (std::ranges::none_of(rows_, [&](const ListenLogRow& row) { return row.url == url; })) return;
  selected_ = url;
  showSelection();
}

void ListenLogsView::showSelection() {
  // The highlight comes from selected_ through the cell painter, not from the table's own
  // selection, so the table must be told to repaint.
  table_->viewport()->update();
  // The row number is the pointer's distance from the start of rows_, as a vector's elements lie
  // side by side.
  if (const ListenLogRow* row = selectedRow()) table_->scrollTo(lines_->index(static_cast<int>(row - rows_.data()), 0));
  updateButtons();
}

// The pointer leads into rows_ and is good only until loaded replaces them; keep a copy of the
// path for anything longer.
const ListenLogRow* ListenLogsView::selectedRow() const {
  if (!selected_) return nullptr;
  const auto found = std::ranges::find_if(rows_, [&](const ListenLogRow& row) { return row.url == *selected_; });
  return found == rows_.end() ? nullptr : &*found;
}

const ListenLogRow* ListenLogsView::selectedRecording() const {
  const ListenLogRow* row = selectedRow();
  return row && !row->videoOnly ? row : nullptr;
}

void ListenLogsView::view() {
  const ListenLogRow* row = selectedRecording();
  // The listing may be older than the folder, so the file is checked again before the viewer is
  // made.
  if (!row || !model_.fileIsThere(row->url, "view")) return;
  viewing_ = row->url;
  viewer_ = new ListenRecordingViewer(row->url, this);
  // The viewer deletes itself on closing; viewer_ is a QPointer and turns null with it, so it
  // needs no clearing.
  viewer_->setAttribute(Qt::WA_DeleteOnClose);
  connect(viewer_, &QDialog::finished, this, [this] { viewing_.reset(); });
  viewer_->open();
}

void ListenLogsView::showNote() {
  const ListenLogRow* row = selectedRecording();
  if (!row || !model_.fileIsThere(PullNote::noteFile(row->url), "read the note")) return;
  std::optional<std::string> note = PullNote::read(row->url);
  // A note can be there and still give no text; then no sheet opens and noteText_ stays as it was.
  if (!note) return;
  noteText_ = std::move(note);
  noteSheet_ = new ListenNoteSheet(QString::fromStdString(*noteText_), this);
  noteSheet_->setAttribute(Qt::WA_DeleteOnClose);
  connect(noteSheet_, &QDialog::finished, this, [this] { noteText_.reset(); });
  noteSheet_->open();
}

void ListenLogsView::playVideo() {
  const ListenLogRow* row = selectedRow();
  // Asks for any selected row, not just one with a CSV, so a video without its recording can be
  // played too.
  if (row && row->video) model_.openOnDesktop(*row->video);
}

void ListenLogsView::reveal() {
  if (selectedRow()) hooks_.reveal(*selected_);
}

void ListenLogsView::deleteSelected() {
  const ListenLogRow* row = selectedRow();
  if (!row) return;
  // The paths are copied out of the row before the question is asked, so the steps after the
  // answer do not depend on rows_.
  std::vector<fs::path> files{row->url};
  std::string described;
  // Here url is the video itself, so it is the only file to move. For a CSV with both companions
  // the question reads "listen-a.csv, its note and its video".
  if (row->videoOnly) {
    described = "the video " + row->url.filename().string();
  } else {
    described = row->url.filename().string();
    if (const fs::path note = PullNote::noteFile(row->url); fileExists(note)) {
      files.push_back(note);
      described += ", its note";
    }
    if (row->video) {
      files.push_back(*row->video);
      described += " and its video";
    }
  }
  Prompter& prompter = model_.prompter();
  if (!prompter.confirmYesNo("Delete " + described + "?\n\nThey go to the Trash.")) return;
  // Each file is tried; what stayed is told once, after the rest have gone.
  if (const std::string stayed = moveEachToTrash(files); !stayed.empty()) prompter.alert(stayed, "");
  // With the selection cleared, the coming listing selects its newest row, even if a file stayed
  // behind. Until then the actions find no row and do nothing, unless another is clicked.
  selected_.reset();
  reload();
}

QWidget* ListenLogsView::tableArea() {
  auto* area = new QWidget;
  auto* stack = new QVBoxLayout(area);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  stack->addWidget(columns().titleRow(titleRowHeight));

  auto* panel = new QWidget;
  fillBackground(*panel, Theme::panel);
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  table_ = columns().table(*lines_, lineHeight);
  // The selected row on the line colour.
  table_->setItemDelegate(new ListCellPainter(columns(), lineHeight, [this](const QModelIndex& index) {
    return ListCellPainter::Look{Theme::text, selected_ == rows_.at(static_cast<std::size_t>(index.row())).url};
  }, table_));
  connect(table_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { select(rows_.at(static_cast<std::size_t>(index.row())).url); });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // Selected first, because view acts on the selected row and not on the one clicked.
    select(rows_.at(static_cast<std::size_t>(index.row())).url);
    view();
  });
  lines->addWidget(table_, 1);
  empty_ = textLabel(QStringLiteral("No LISTEN recordings yet. LISTEN, then RECORD."), 44.0 / 3.0, false, Theme::dim);
  empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  empty_->setContentsMargins(emptyPadding, emptyPadding, emptyPadding, emptyPadding);
  // Shares the panel with the table; loaded shows exactly one of the two.
  lines->addWidget(empty_, 1);
  stack->addWidget(panel, 1);
  return area;
}

QWidget* ListenLogsView::buttonRow() {
  buttons_ = new ButtonBar(buttonGap, barButtonHeight);
  viewButton_ = barButton(QStringLiteral("VIEW"), true, [this] { view(); });
  noteButton_ = barButton(QStringLiteral("NOTE"), false, [this] { showNote(); });
  videoButton_ = barButton(QStringLiteral("VIDEO"), false, [this] { playVideo(); });
  // As high as the buttons beside it; its caption needs more than their width.
  openWith_ = new OpenWithButton(model_, std::nullopt, {OpenWithButton::faceWidth, barButtonHeight});
  folderButton_ = barButton(QStringLiteral("FOLDER"), false, [this] { reveal(); });
  deleteButton_ = barButton(QStringLiteral("DELETE"), false, [this] { deleteSelected(); });
  closeButton_ = barButton(QStringLiteral("CLOSE"), false, [this] { reject(); });
  buttons_->add(viewButton_, barButtonWidth);
  buttons_->add(noteButton_, barButtonWidth);
  buttons_->add(videoButton_, barButtonWidth);
  buttons_->add(openWith_, OpenWithButton::faceWidth, OpenWithButton::leastWidth());
  buttons_->add(folderButton_, barButtonWidth);
  buttons_->add(deleteButton_, barButtonWidth);
  // Takes up the spare width, which sets CLOSE apart at the far end.
  buttons_->addFlexibleSpace();
  buttons_->add(closeButton_, barButtonWidth);
  return buttons_;
}

void ListenLogsView::updateButtons() {
  const ListenLogRow* row = selectedRow();
  const ListenLogRow* recording = selectedRecording();
  enable(*viewButton_, recording != nullptr);
  // The disk is asked at each change of selection or listing, so a note added since the listing is
  // found when its row is selected again.
  enable(*noteButton_, recording && fileExists(PullNote::noteFile(recording->url)));
  enable(*videoButton_, row && row->video);
  enable(*folderButton_, row != nullptr);
  enable(*deleteButton_, row != nullptr);
  // Only a CSV is offered to other programs here; for a row that is just a video the button is
  // given no file.
  const std::optional<fs::path> url = recording ? std::optional(recording->url) : std::nullopt;
  OpenWithButton::showFor(url, openWith_, *buttons_);
}

}  // namespace vantrel

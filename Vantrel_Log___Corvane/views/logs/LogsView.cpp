/*
 * Shows the logs of the pulls folder as a table with one of them selected, and runs the actions on
 * that one. reload() hands the listing to listing_, whose result comes back to loaded(), and
 * loaded() replaces logs_, resets rows_ and settles the selection. The table model, the cell
 * painter and the actions work from logs_ and selected_ rather than from copies of their own. The
 * selection is a path, not a row number, so it outlives a new listing that still holds the file.
 * The model's signals refresh the column count, the REC mark and the replay error between
 * listings.
 */
#include "views/logs/LogsView.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "model/AppModel.h"
#include "model/BoundedTitle.h"
#include "model/Prompter.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "replay/AccessportExport.h"
#include "replay/LogSet.h"
#include "settings/ParamSet.h"
#include "views/desktop/OpenWithButton.h"
#include "views/desktop/Trash.h"
#include "views/logs/ListCellPainter.h"
#include "views/logs/ListColumns.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/ButtonBar.h"
#include "views/widgets/InBackground.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

constexpr int padding = 20;
constexpr int headerGap = 14;
constexpr int titleGap = 6;
constexpr int titleRowHeight = 34;
constexpr int rowHeight = 40;
constexpr int errorGap = 8;
constexpr int barGap = 14;
constexpr int barButtonWidth = 160;
constexpr int barButtonHeight = 52;

// The folder holds pulls, simulated pulls, LISTEN recordings and Accessport datalogs: names that
// tell their kind at their start and their time at their end, and may end in a source or "REC".
// The program's own names keep their time and date when cut; others are cut in their middle.
const ListColumns columns{.columns = {{"RECORDED", 230},
                                      {"LENGTH", 90, true},
                                      {"ROWS", 90, true},
                                      {"MAX RPM", 110, true},
                                      {"MAX BOOST", 110, true},
                                      {"MIN AFR", 100, true},
                                      {"KNOCK", 90, true},
                                      {"FILE", 0, false, Qt::ElideMiddle, true}},
                          .lineInset = 14,
                          .fileInset = 30};

// Symbolic links and dots are resolved for as much of the path as exists, so two spellings of one
// file compare equal. If the file system reports an error, only the text is tidied: "a/./b/../c"
// becomes "a/c", with links left as they are.
std::filesystem::path canonicalPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// A button of the action bar, which gives it its width.
BigButton* barButton(const QString& caption, bool primary, std::function<void()> action) {
  return new BigButton(
      {.caption = caption, .primary = primary, .height = barButtonHeight, .size = 12, .action = std::move(action)});
}

}  // namespace

// The table's rows: one per listed log, read straight from the view's list.
class LogsView::Rows final : public QAbstractTableModel {
 public:
  explicit Rows(LogsView& view) : QAbstractTableModel(&view), view_(view) {}

  // Rows exist only under the invalid root index. A valid parent is a cell, and cells of a flat
  // table have no children.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(view_.logs_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columnCount_; }

  QVariant data(const QModelIndex& index, int role) const override {
    // Only the text is answered here; colours and the selected look come from the painter set in
    // tableArea().
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const Entry& entry = view_.logs_.at(static_cast<std::size_t>(index.row()));
    QString text = cellText(static_cast<Column>(index.column()), entry.summary);
    // REC depends on what the view knows is being recorded now, not on the summary, so it is added
    // here and not in cellText().
    if (index.column() == file && view_.isRecording(entry)) text += QStringLiteral("   REC");
    return text;
  }

  void reset() {
    beginResetModel();
    endResetModel();
  }
  void refreshColumn(int column) {
    // An empty list has no last row to name: rowCount() - 1 would be -1. With five logs the range
    // runs from row 0 to row 4.
    if (!view_.logs_.empty()) emit dataChanged(index(0, column), index(rowCount({}) - 1, column));
  }

 private:
  static constexpr int columnCount_ = LogsView::columnCount;
  LogsView& view_;
};

LogsView::LogsView(AppModel& model, QWidget* parent) : LogsView(model, Hooks{}, parent) {}

LogsView::LogsView(AppModel& model, Hooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), hooks_(std::move(hooks)), listing_(*this), rows_(new Rows(*this)) {
  // The summarizer has a default of its own, but the default reveal needs this view's model, so it
  // can only be filled in here.
  if (!hooks_.reveal) hooks_.reveal = [this](const std::filesystem::path& file) { model_.revealOnDesktop(file); };
  fillBackground(*this, Theme::bg);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(padding, padding, padding, padding);
  stack->setSpacing(0);
  stack->addWidget(header());
  stack->addSpacing(headerGap);
  // The stretch gives the table all the height the header, error line and bar leave over.
  stack->addWidget(tableArea(), 1);
  replayError_ = textLabel(QString(), 40.0 / 3.0, false, Theme::bad);
  replayError_->setContentsMargins(0, errorGap, 0, 0);
  replayError_->setWordWrap(true);
  stack->addWidget(replayError_);
  stack->addSpacing(barGap);
  stack->addWidget(actionBar());

  auto* deleteCommand = new QAction(this);
  deleteCommand->setShortcut(QKeySequence::Delete);
  // The key works wherever the focus stands in the window, not only in the table. The shortcut
  // takes effect only once the action is added to a widget, as below.
  deleteCommand->setShortcutContext(Qt::WindowShortcut);
  connect(deleteCommand, &QAction::triggered, this, [this] { deleteSelected(); });
  addAction(deleteCommand);

  // The aspects are flags and one signal may carry several, so each is tested on its own rather
  // than in an else chain.
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::board) refreshLogColumns();
    if (aspects & AppModel::Aspect::status) refreshRecording();
    if (aspects & AppModel::Aspect::replay) showReplayError();
  });
  connect(&model_, &AppModel::fileGone, this, [this] { reload(); });
  // The signals tell only of later changes, so what the model already holds is read once here.
  refreshRecording();
  showReplayError();
  // An empty listing puts the view in a complete state before the first real one: zero in the
  // title, the hint in place of the table, the actions disabled. It writes to widgets made by
  // header(), tableArea() and actionBar(), so it must come after all three.
  loaded({});
}

// Pending listings and copies report to wakes that go with the view, so they report to nobody.
LogsView::~LogsView() = default;

void LogsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored.
  // Only a show made by the program lists the folder again.
  if (!event->spontaneous()) reload();
}

void LogsView::reload() {
  // A listing starts afresh: a replay's refusal was about a file as it was.
  model_.clearReplayError();
  // The folder and the summarizer are copied into the work, so the worker does not reach into the
  // view. The folder is looked up here, by the caller; its files are listed in the work itself.
  std::function<std::vector<Entry>()> work = [folder = PullWriter::pullsFolder(), summarize = hooks_.summarize] {
    return summarize(LogSummary::logFiles(folder));
  };
  listing_.start(std::move(work), [this](std::vector<Entry> entries) { loaded(std::move(entries)); });
}

std::vector<LogsView::Entry> LogsView::summarize(const std::vector<std::filesystem::path>& files) {
  std::vector<Entry> entries;
  entries.reserve(files.size());
  for (const std::filesystem::path& file : files) entries.push_back({LogSummary::make(file), canonicalPath(file)});
  return entries;
}

void LogsView::loaded(std::vector<Entry> entries) {
  logs_ = std::move(entries);
  rows_->reset();
  // A selection the new listing still holds is kept. Otherwise the first row is chosen, or nothing
  // when the list is empty.
  const bool listed = selected_ && std::ranges::any_of(logs_, [&](const Entry& entry) {
                        return entry.summary.url == *selected_;
                      });
  if (!listed) selected_ = logs_.empty() ? std::nullopt : std::optional(logs_.front().summary.url);
  title_->setText(QStringLiteral("RECORDED PULLS   /   %1").arg(logs_.size()));
  empty_->setVisible(logs_.empty());
  table_->setVisible(!logs_.empty());
  showSelection();
  emit this->listed();
}

void LogsView::select(const std::filesystem::path& url) {
  // A path that is not listed leaves the present selection as it was.
  if (!std::ranges::any_of(logs_, [&](const Entry& entry) { return entry.summary.url == url; })) return;
  selected_ = url;
  showSelection();
}

void LogsView::showSelection() {
  // The selection lives in selected_, which the model does not report on, so the cells must be
  // told to repaint.
  table_->viewport()->update();
  if (const Entry* entry = selectedEntry()) {
    // The entry points into logs_, so its distance from the start is its row: the third entry
    // gives 2.
    table_->scrollTo(rows_->index(static_cast<int>(entry - logs_.data()), 0));
  }
  updateActions();
}

// The pointer reaches into logs_ and holds only until the next listing replaces it. Null means
// that nothing is selected or that the selected path is not in the list.
const LogsView::Entry* LogsView::selectedEntry() const {
  if (!selected_) return nullptr;
  const auto found = std::ranges::find_if(logs_, [&](const Entry& entry) { return entry.summary.url == *selected_; });
  return found == logs_.end() ? nullptr : &*found;
}

bool LogsView::isRecording(const Entry& entry) const { return recording_ && *recording_ == entry.canonical; }

void LogsView::refreshRecording() {
  const std::optional<std::filesystem::path>& recording = model_.state().status.recording;
  std::optional<std::filesystem::path> canonical = recording ? std::optional(canonicalPath(*recording)) : std::nullopt;
  // Status changes that leave the recorded file the same stop here, without redrawing the column.
  if (canonical == recording_) return;
  recording_ = std::move(canonical);
  // The mark stands in the FILE column alone, so the other columns need no refresh.
  rows_->refreshColumn(file);
}

void LogsView::refreshLogColumns() {
  const LogSet::Counts counts = model_.logSet().counts(model_.parameterList());
  // The present fields are taken and only the caption is changed, so the button keeps its size and
  // action. With 12 of 40 columns on it ends in "12 / 40".
  BigButton::Fields fields = logColumns_->fields();
  fields.caption = QStringLiteral("LOG COLUMNS   %1 / %2").arg(counts.on).arg(counts.total);
  logColumns_->setFields(std::move(fields));
}

void LogsView::showReplayError() {
  const std::optional<std::string>& error = model_.state().replayError;
  replayError_->setText(error ? QString::fromStdString(*error) : QString());
  replayError_->setVisible(error.has_value());
}

void LogsView::view() {
  // The list can be older than the folder, so the file is checked for before the panel changes.
  if (selected_ && model_.fileIsThere(*selected_, "view")) {
    model_.setPanel({.kind = AppModel::Panel::Kind::logView, .pull = *selected_});
  }
}

void LogsView::replay() {
  if (selected_) model_.openReplay(*selected_);
}

void LogsView::exportForTuner() {
  if (!selected_) return;
  // The result: what was made, or why nothing was.
  using Outcome = std::pair<std::optional<AccessportExport::Made>, std::string>;
  // The path is copied, so selecting another row meanwhile does not change which pull is exported.
  // A standard exception becomes the second half of the result, with the first half empty, and so
  // reaches the user as an alert.
  std::function<Outcome()> work = [pull = *selected_]() -> Outcome {
    try {
      AccessportExport::Made made = AccessportExport::export_(pull, std::nullopt, std::nullopt, ParamSet::all(true, {}));
      for (const std::string& line : AccessportExport::reportLines(made)) LoggerEngine::trace(line);
      return {std::move(made), {}};
    } catch (const std::exception& error) {
      return {std::nullopt, error.what()};
    }
  };
  inBackground<Outcome>(*this, std::move(work), [this](Outcome outcome) {
    Prompter& prompter = model_.prompter();
    if (!outcome.first) {
      prompter.alert("Could not write the Accessport-layout copy: " + outcome.second, "");
    } else {
      const AccessportExport::Made& made = *outcome.first;
      // A copy can come back without a file. Then nothing is revealed, and the message has no name
      // but still gives the description lines.
      if (made.file) hooks_.reveal(*made.file);
      std::string message = "For the tuner: " + (made.file ? made.file->filename().string() : std::string());
      for (const std::string& line : AccessportExport::describe(made)) message += "\n\n" + line;
      prompter.alert(message, "");
    }
    // Sent after failure as well as success, once the alert has been given.
    emit exported();
  });
}

void LogsView::reveal() {
  if (selected_) hooks_.reveal(*selected_);
}

void LogsView::deleteSelected() {
  const Entry* entry = selectedEntry();
  if (!entry) return;
  Prompter& prompter = model_.prompter();
  // This comes before the question, so a file still being written is never offered for the Trash.
  if (isRecording(*entry)) {
    prompter.alert("That one is being recorded right now. Stop recording first (F5).", "");
    return;
  }
  const LogSummary& summary = entry->summary;
  if (!prompter.confirmYesNo("Delete " + summary.name() + "?\n\n" + summary.line() + "\n\nIt goes to the Trash.")) return;
  // A returned text is the reason for failure. The list, the selection and the note then stay as
  // they are.
  if (const std::optional<std::string> failure = moveToTrash(summary.url)) {
    prompter.alert("Could not delete it: " + *failure, "");
    return;
  }
  // The note belongs to the pull alone: it goes with it, and can come back with it from the Trash.
  std::error_code ignored;
  // An error while looking for the note counts as no note. A note that cannot be moved is
  // reported, but the pull is already in the Trash, so the rest goes on.
  if (const std::filesystem::path note = PullNote::noteFile(summary.url); std::filesystem::exists(note, ignored)) {
    if (const std::string stayed = moveEachToTrash({note}); !stayed.empty()) prompter.alert(stayed, "");
  }
  model_.pullTrashed(summary.url);
  // With no selection, loaded() falls to the first row of the new listing. Until then VIEW,
  // REPLAY, FOR TUNER, FOLDER and DELETE do nothing unless a row is clicked.
  selected_.reset();
  reload();
}

QString LogsView::lengthText(double seconds) {
  const double whole = std::round(seconds);
  // 2^63 is the first double beyond the 64-bit range; -2^63 itself still fits.
  constexpr double limit = 9223372036854775808.0;
  // The test comes before the cast because converting a double outside the 64-bit range is
  // undefined. 12.5 rounds to 13 and gives "13 s"; infinity and NaN give "-".
  if (!std::isfinite(whole) || whole >= limit || whole < -limit) return QStringLiteral("-");
  return QString::number(static_cast<qint64>(whole)) + QStringLiteral(" s");
}

QString LogsView::cellText(Column column, const LogSummary& summary) {
  switch (column) {
    case recorded: {
      const std::string when = summary.when ? LocalTime::text(*summary.when, "%Y-%m-%d   %H:%M:%S") : std::string();
      // A log with no time, or one whose time gives no text, shows its name here, so the cell is
      // not left blank.
      return QString::fromStdString(when.empty() ? summary.name() : when);
    }
    case length:
      return lengthText(summary.seconds);
    case rows:
      return QString::number(summary.rows);
    case maxRpm:
      return QString::fromStdString(LogText::number(0, true, summary.maxRpm));
    case maxBoost:
      return QString::fromStdString(LogText::number(1, false, summary.maxBoost));
    case minAfr:
      return QString::fromStdString(LogText::number(2, false, summary.minAfr));
    case knock:
      // Only a value below zero counts as knock, so 0 reads "none". The painter in tableArea()
      // uses the same test for its alarm colour, and the two must agree.
      return summary.minKnock < 0 ? QString::fromStdString(LogText::number(1, false, summary.minKnock))
                                  : QStringLiteral("none");
    case file:
      // The source is read from the file's own header, so it is bounded like a column title.
      return QString::fromStdString(summary.name()) +
             (summary.source ? QStringLiteral("   ") + BoundedTitle::of(*summary.source) : QString());
    // This is the number of columns, not a column. It is listed so that the switch names every
    // value, and it yields an empty text.
    case columnCount:
      break;
  }
  return {};
}

QWidget* LogsView::header() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(titleGap);
  title_ = textLabel(QString(), 44.0 / 3.0, true, Theme::cyan);
  folder_ = textLabel(QString::fromStdString(PullWriter::pullsFolder().string()), 12, false, Theme::dim);
  // Lets the folder's path be selected with the mouse and copied.
  folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  titles->addWidget(title_);
  titles->addWidget(folder_);
  layout->addLayout(titles);
  layout->addStretch(1);
  logColumns_ = new BigButton({.width = 260, .height = 44, .size = 12, .action = [this] {
                                 model_.setPanel({.kind = AppModel::Panel::Kind::logColumns});
                               }});
  // The button is made without a caption; this call supplies it and needs logColumns_ to be set
  // already.
  refreshLogColumns();
  layout->addWidget(logColumns_, 0, Qt::AlignTop);
  return row;
}

QWidget* LogsView::tableArea() {
  auto* area = new QWidget;
  fillBackground(*area, Theme::panel);
  auto* stack = new QVBoxLayout(area);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  stack->addWidget(columns.titleRow(titleRowHeight));

  table_ = columns.table(*rows_, rowHeight);
  // The selected row on the line colour, the knock of a pull that knocked in the alarm colour.
  table_->setItemDelegate(new ListCellPainter(columns, rowHeight, [this](const QModelIndex& index) {
    const Entry& entry = logs_.at(static_cast<std::size_t>(index.row()));
    const bool knocked = index.column() == knock && entry.summary.minKnock < 0;
    return ListCellPainter::Look{knocked ? Theme::bad : Theme::text, selected_ == entry.summary.url};
  }, table_));
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // Table rows follow the order of logs_ one for one, so the row number serves directly as the
    // index.
    select(logs_.at(static_cast<std::size_t>(index.row())).summary.url);
  });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // view() acts on selected_, so the row is selected first.
    select(logs_.at(static_cast<std::size_t>(index.row())).summary.url);
    view();
  });
  stack->addWidget(table_, 1);

  empty_ = textLabel(QStringLiteral("No pulls yet. Press RECORD PULL (F5) while connected, or drop an Accessport datalog "
                                "(CSV) in this folder."),
                 44.0 / 3.0, false, Theme::dim);
  empty_->setWordWrap(true);
  empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  empty_->setContentsMargins(padding, padding, padding, padding);
  // loaded() shows either this text or the table, never both, so each has the stretch and fills
  // the area when its turn comes.
  stack->addWidget(empty_, 1);
  return area;
}

QWidget* LogsView::actionBar() {
  bar_ = new ButtonBar(barGap, barButtonHeight);
  viewButton_ = barButton(QStringLiteral("VIEW"), true, [this] { view(); });
  replayButton_ = barButton(QStringLiteral("REPLAY"), false, [this] { replay(); });
  // It starts without a file; updateActions() passes it the selected one.
  openWith_ = new OpenWithButton(model_, std::nullopt);
  forTunerButton_ = barButton(QStringLiteral("FOR TUNER"), false, [this] { exportForTuner(); });
  folderButton_ = barButton(QStringLiteral("FOLDER"), false, [this] { reveal(); });
  deleteButton_ = barButton(QStringLiteral("DELETE"), false, [this] { deleteSelected(); });
  closeButton_ = barButton(QStringLiteral("CLOSE"), false, [this] { model_.setPanel({}); });
  bar_->add(viewButton_, barButtonWidth);
  bar_->add(replayButton_, barButtonWidth);
  // Unlike the others, this button is given a least width besides its usual one.
  bar_->add(openWith_, OpenWithButton::faceWidth, OpenWithButton::leastWidth());
  bar_->add(forTunerButton_, barButtonWidth);
  bar_->add(folderButton_, barButtonWidth);
  bar_->add(deleteButton_, barButtonWidth);
  // The space takes up the spare width and so sets CLOSE apart from the actions on a file.
  bar_->addFlexibleSpace();
  bar_->add(closeButton_, barButtonWidth);
  return bar_;
}

void LogsView::updateActions() {
  const bool chosen = selectedEntry() != nullptr;
  // CLOSE is left out because it needs no selected log and must work on an empty list.
  for (BigButton* button : {viewButton_, replayButton_, forTunerButton_, folderButton_, deleteButton_}) {
    BigButton::Fields fields = button->fields();
    // A button already in the right state is skipped, so moving from one row to another does not
    // reset these five.
    if (fields.enabled == chosen) continue;
    fields.enabled = chosen;
    button->setFields(std::move(fields));
  }
  // The path is passed on only if it is in the list; otherwise the button is given none.
  const std::optional<std::filesystem::path> url = chosen ? selected_ : std::nullopt;
  OpenWithButton::showFor(url, openWith_, *bar_);
}

}  // namespace vantrel

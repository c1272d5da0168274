/*
 * Lays a recorded pull out as a read-only table. A model turns the pull's numbers into text when
 * the view asks for a cell, a delegate draws the lines, and a custom horizontal header draws the
 * titles with the MAX and MIN figures. Model, header and widget share ownership of one constant
 * pull, so nothing has to be kept in step after construction. Column 0 is the time throughout, so
 * value column k of the pull is table column k + 1. Model and header format values through the
 * same static functions, which makes a figure read exactly like the cell it came from.
 */
#include "views/logs/DataGrid.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

#include "model/BoundedTitle.h"
#include "platform/NumberText.h"
#include "settings/Channels.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int cellPadding = 8;
constexpr double textPixels = 12;
constexpr int noteGap = 4;

// Written with its line break already in place, because it does not pass through `headerTitle` as
// the other titles do.
const QString timeTitle = QStringLiteral("Time\n(sec)");

/// The pull's rows as table cells, made on demand: column 0 the time, column k + 1 value column k.
class PullTableModel final : public QAbstractTableModel {
 public:
  explicit PullTableModel(std::shared_ptr<const PullFile> file, QObject* parent)
      : QAbstractTableModel(parent), file_(std::move(file)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // A valid parent asks for the children of a cell, and a flat table has none. The cap applies
    // before the cast to int: a pull of 25,000 rows reports 20,000, one of 300 reports 300.
    return parent.isValid() ? 0 : static_cast<int>(std::min(file_->time.size(), DataGrid::rowCap));
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(file_->columns.size()) + 1;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // Only the text is served. Colours, font and alignment come from the delegate and the view, so
    // other roles get an empty variant.
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (index.column() == 0) return QString::fromStdString(NumberText::fixed(file_->time[row], 3));
    // The time takes column 0, hence the - 1. A row with no value in this column gives an empty
    // cell, not a 0 that could be taken for a reading.
    const auto value = file_->value(static_cast<std::size_t>(index.column() - 1), row);
    return value ? DataGrid::numberText(*value) : QString();
  }

 private:
  std::shared_ptr<const PullFile> file_;
};

/// A line of the table: its background alternates from `Theme.panel`, its text sits at the
/// trailing edge, 8 in from it.
class LineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class paint is not called, so this fill is the cell's whole background: row 0 gets
    // the panel colour, row 1 the background colour, and so on.
    painter->fillRect(option.rect, toQColor(index.row() % 2 == 0 ? Theme::panel : Theme::bg));
    painter->setPen(toQColor(Theme::text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(0, 0, -cellPadding, 0), Qt::AlignRight | Qt::AlignVCenter,
                      index.data().toString());
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {DataGrid::valueWidth, DataGrid::rowHeight};
  }
};

/// At most two lines of `text` in `width`, broken at its own line breaks and between words; what
/// does not fit ends the second line with "…".
QStringList twoLines(const QString& text, const QFont& font, double width) {
  QString laid = text;
  // QTextLayout breaks lines at the separator character, not at '\n'. One character replaces one
  // character, so positions in `laid` are also valid in `text`, which the `mid` calls below depend
  // on.
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laid, font);
  QTextOption option;
  // A single word wider than the cell is broken inside the word instead of running out of it.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  qsizetype secondStart = 0;
  layout.beginLayout();
  // Goes on past the second line on purpose: a third line is the sign that the text does not fit.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // The current line is not in the list yet, so a size of 1 means that this is the second line.
    if (lines.size() == 1) secondStart = line.textStart();
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  // The first line stays as laid out. Everything from the second line's start is joined into one
  // line, its breaks turned into blanks, and cut to the width; a title laid out in four lines thus
  // keeps line one and shows as much of lines two to four as fits.
  if (lines.size() > 2) {
    const QString rest = text.mid(secondStart).replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines = QStringList{lines.front(), QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width)};
  }
  return lines;
}

/// The strip above the lines: column titles, then the MAX and the MIN row. As the table's own
/// horizontal header it stays on top while the lines scroll and follows them sideways.
class GridHeader final : public QHeaderView {
 public:
  GridHeader(std::shared_ptr<const PullFile> file, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), file_(std::move(file)) {
    // Filled in the model's column order, so a section's logical index picks its title directly.
    titles_ << timeTitle;
    for (const std::string& title : file_->columns) titles_ << DataGrid::headerTitle(title);
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedHeight(DataGrid::headerHeight);
    setMinimumSectionSize(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(Theme::panel));
    colours.setColor(QPalette::Base, toQColor(Theme::panel));
    colours.setColor(QPalette::Button, toQColor(Theme::panel));
    setPalette(colours);
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
  }

 protected:
  // Stacks three cells in a section: the title from 0 to 44, MAX from 44 to 70 and MIN from 70 to
  // 96, which adds up to `headerHeight`. A change to one height has to keep that sum.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    painter->save();
    painter->fillRect(rect, toQColor(Theme::bg));
    paintTitle(*painter, QRect(rect.left(), rect.top(), rect.width(), DataGrid::titleHeight), logicalIndex);
    const QRect maxCell(rect.left(), rect.top() + DataGrid::titleHeight, rect.width(), DataGrid::rowHeight);
    paintFigure(*painter, maxCell, figure(logicalIndex, true), Theme::cyan);
    paintFigure(*painter, maxCell.translated(0, DataGrid::rowHeight), figure(logicalIndex, false), Theme::pink);
    painter->restore();
  }

 private:
  void paintTitle(QPainter& painter, const QRect& cell, int logicalIndex) const {
    const QString& title = titles_.at(logicalIndex);
    const QFont font = systemFont(textPixels, true);
    const QRectF frame(cell.left() + cellPadding, cell.top(), cell.width() - cellPadding, cell.height());
    const QStringList lines = twoLines(title, font, frame.width());
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    // Centres the block of lines in the cell: with a cell 44 high and two lines of 15, the first
    // starts at 22 - 15 = 7. A one-line title starts lower by half a line.
    double y = frame.center().y() - lineHeight * lines.size() / 2;
    painter.setFont(font);
    painter.setPen(toQColor(Theme::text));
    for (const QString& line : lines) {
      painter.drawText(QRectF(frame.left(), y, frame.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lineHeight;
    }
    // QRect::right() is the last pixel inside the cell, so this separator stays within its own
    // section.
    painter.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), toQColor(Theme::line));
  }

  static void paintFigure(QPainter& painter, const QRect& cell, const QString& text, Color colour) {
    painter.setFont(monospacedFont(textPixels));
    painter.setPen(toQColor(colour));
    painter.drawText(cell.adjusted(0, 0, -cellPadding, 0), Qt::AlignRight | Qt::AlignVCenter, text);
  }

  QString figure(int logicalIndex, bool max) const {
    if (logicalIndex == 0) return max ? QStringLiteral("MAX") : QStringLiteral("MIN");
    // `extremes` is indexed by value column without the time, and needs an entry for each column,
    // an empty one where the column has no value.
    return DataGrid::extremeText(file_->extremes[logicalIndex - 1], max);
  }

  std::shared_ptr<const PullFile> file_;
  QStringList titles_;  ///< as laid out: the time's, then each column's, bounded and broken
};

}  // namespace

DataGrid::DataGrid(std::shared_ptr<const PullFile> file, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), table_(new QTableView) {
  fillBackground(*this, Theme::bg);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The view takes ownership of neither its model nor its delegate; passing the table as parent is
  // what gets both deleted with it.
  table_->setModel(new PullTableModel(file_, table_));
  table_->setHorizontalHeader(new GridHeader(file_, table_));
  table_->setItemDelegate(new LineDelegate(table_));
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Lowers the header's own minimum, which otherwise follows style or font, so that it does not
  // stand in the way of `rowHeight`.
  table_->verticalHeader()->setMinimumSectionSize(1);
  table_->verticalHeader()->setDefaultSectionSize(rowHeight);
  table_->horizontalHeader()->setDefaultSectionSize(valueWidth);
  // Has to follow both the model and the default width: section 0 exists only once there is a
  // model, and setting the default resizes the existing sections.
  table_->horizontalHeader()->resizeSection(0, timeWidth);
  table_->setShowGrid(false);
  table_->setFrameShape(QFrame::NoFrame);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setWordWrap(false);
  table_->setCornerButtonEnabled(false);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setFont(monospacedFont(textPixels));
  fillBackground(*table_->viewport(), Theme::panel);
  layout->addWidget(table_, 1);

  // Label and gap are added only for a pull over the cap; otherwise `note_` stays null and the
  // table takes the full height.
  if (const std::optional<QString> text = noteText(file_->time.size())) {
    note_ = new QLabel(*text);
    note_->setFont(systemFont(textPixels));
    setTextColor(*note_, Theme::dim);
    layout->addSpacing(noteGap);
    layout->addWidget(note_);
  }
}

QString DataGrid::numberText(double value) {
  std::string text = NumberText::fixed(value, 3);
  // Strips zeros only behind a decimal point, so a text without one keeps its digits. 12.5 arrives
  // as "12.500" and loses two zeros. 100 arrives as "100.000", shrinks to "100." and then loses
  // the point, where the break stops the loop before it eats the zeros of 100 itself.
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0') || text.ends_with('.')) {
      const bool point = text.ends_with('.');
      text.pop_back();
      if (point) break;
    }
  }
  // A small negative such as -0.0004 is rounded to "-0.000" and stripped to "-0"; the sign would
  // mean nothing here.
  if (text == "-0") text = "0";
  return QString::fromStdString(text);
}

QString DataGrid::columnTitle(const QString& title) {
  // The last " (" is taken so that a title with several brackets breaks before the final one:
  // "Boost (target) (psi)" becomes "Boost (target)" over "(psi)".
  const qsizetype at = title.lastIndexOf(QStringLiteral(" ("));
  if (at < 0) return title;
  return title.left(at) + QLatin1Char('\n') + title.mid(at + 1);
}

// Bounds first and breaks second, so the break is looked for in the text that is really shown.
QString DataGrid::headerTitle(std::string_view title) { return columnTitle(BoundedTitle::of(title)); }

QString DataGrid::extremeText(const std::optional<PullFile::Range>& range, bool max) {
  if (!range) return QStringLiteral("-");
  return numberText(max ? range->max : range->min);
}

std::optional<QString> DataGrid::noteText(std::size_t rows) {
  // Uses the same cap as the model's row count: 20,000 rows are all listed and need no note,
  // 20,001 do.
  if (rows <= rowCap) return std::nullopt;
  return QStringLiteral("Showing the first %1 rows of %2; the traces and the CSV have all of them.")
      .arg(QString::fromStdString(Channels::wholeNumberText(static_cast<double>(rowCap))),
           QString::fromStdString(Channels::wholeNumberText(static_cast<double>(rows))));
}

}  // namespace vantrel

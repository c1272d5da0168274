/*
 * Turns one description of columns into matching titles, table and cell text. `width` and
 * `textRect` hold the geometry, and the title row, the table and the cell painting all take their
 * measures from them, which keeps titles above their texts. `shownText` decides on any cut, both
 * for painting and for callers that need to know whether a text was cut.
 */
#include "views/logs/ListColumns.h"

#include <optional>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableView>

#include "model/FileNameCut.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

constexpr double titlePixels = 34.0 / 3.0;
constexpr double linePixels = 44.0 / 3.0;

// Made once: a font made afresh for every cell is matched afresh too.
const QFont& lineFont() {
  static const QFont font = systemFont(linePixels);
  return font;
}

}  // namespace

Qt::Alignment ListColumns::alignment(int column) const {
  return (columns.at(static_cast<std::size_t>(column)).trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

int ListColumns::width(int column) const {
  // The inset is added here and taken off again in `textRect`: a first column of 100 with an inset
  // of 10 is 110 wide and leaves its text 100.
  return columns.at(static_cast<std::size_t>(column)).width + (column == 0 ? lineInset : 0);
}

QRect ListColumns::textRect(QRect cell, int column) const {
  if (column == 0) cell.setLeft(cell.left() + lineInset);
  // A list with a single column gets both adjustments, so its text starts at `lineInset` +
  // `fileInset`.
  if (column == last()) cell.adjust(fileInset, 0, -lineInset, 0);
  return cell;
}

QWidget* ListColumns::titleRow(int height) const {
  auto* row = new QWidget;
  fillBackground(*row, Theme::bg);
  row->setFixedHeight(height);
  auto* titles = new QHBoxLayout(row);
  titles->setContentsMargins(0, 0, 0, 0);
  titles->setSpacing(0);
  for (int column = 0; column <= last(); ++column) {
    QLabel* title = textLabel(columns.at(static_cast<std::size_t>(column)).title, titlePixels, true, Theme::dim);
    title->setAlignment(alignment(column));
    // Reads the insets off a trial cell 1000 wide. QRect::right() is left + width - 1, so an
    // untouched cell ends at 999 and gets a right margin of 1000 - 999 - 1 = 0.
    const QRect inset = textRect(QRect(0, 0, 1000, 1), column);
    title->setContentsMargins(inset.left(), 0, 1000 - inset.right() - 1, 0);
    if (column < last()) title->setFixedWidth(width(column));
    titles->addWidget(title, column == last() ? 1 : 0);
  }
  return row;
}

QTableView* ListColumns::table(QAbstractItemModel& rows, int rowHeight) const {
  auto* table = new QTableView;
  // The view does not own the model, so `rows` stays the caller's to keep and delete.
  table->setModel(&rows);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(rowHeight);
  table->horizontalHeader()->setStretchLastSection(true);
  // Needs the model set first, since widths apply only to columns that exist. The last one is left
  // to the stretching.
  for (int column = 0; column < last(); ++column) table->setColumnWidth(column, width(column));
  table->setShowGrid(false);
  table->setFrameShape(QFrame::NoFrame);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  fillBackground(*table->viewport(), Theme::panel);
  return table;
}

QString ListColumns::shownText(int cellWidth, int column, const QString& text) const {
  const int room = textRect(QRect(0, 0, cellWidth, 1), column).width();
  const Column& cuts = columns.at(static_cast<std::size_t>(column));
  if (cuts.fileNames) {
    const QFontMetricsF metrics(lineFont());
    const auto width = [&](const QString& shown) { return metrics.horizontalAdvance(shown); };
    // An empty result means the name is not one this rule handles, and the column's ordinary cut
    // below applies.
    if (std::optional<QString> name = FileNameCut::shown(text, room, width)) return *std::move(name);
  }
  return QFontMetrics(lineFont()).elidedText(text, cuts.cut, room);
}

void ListColumns::paintCell(QPainter& painter, QRect cell, int column, const QString& text, Color colour,
                            bool selected) const {
  painter.save();
  // An unselected cell is not filled, so the viewport's panel colour shows through.
  if (selected) painter.fillRect(cell, toQColor(Theme::line));
  painter.setPen(toQColor(colour));
  painter.setFont(lineFont());
  painter.drawText(textRect(cell, column), static_cast<int>(alignment(column)), shownText(cell.width(), column, text));
  painter.restore();
}

}  // namespace vantrel

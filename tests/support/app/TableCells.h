#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace vantrel::test {

/// Scrolls `table` up or down to `row`, and never sideways.
inline void scrollToRow(QTableView& table, int row) {
  table.scrollTo(table.model()->index(row, table.columnAt(0)));
}

/// The cell of `column` in each row of `table` as the table paints it, the table scrolled to each
/// in turn.
inline std::vector<QImage> cellImages(QTableView& table, int column) {
  std::vector<QImage> cells;
  for (int row = 0; row < table.model()->rowCount(); ++row) {
    const QModelIndex index = table.model()->index(row, column);
    scrollToRow(table, row);
    QCoreApplication::processEvents();
    cells.push_back(table.viewport()->grab(table.visualRect(index)).toImage());
  }
  return cells;
}

/// The hover help of the cell at `row` and `column` of `table`, the table scrolled to it; empty
/// when it has none.
inline QString cellHover(QTableView& table, int row, int column) {
  const QModelIndex index = table.model()->index(row, column);
  scrollToRow(table, row);
  QCoreApplication::processEvents();
  // A tooltip fades out after it is told to hide: until it has, it still reads as the last one.
  QToolTip::hideText();
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) ADD_FAILURE() << "the last tooltip stays";
  const QPoint at = table.visualRect(index).center();
  QHelpEvent event(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
  QApplication::sendEvent(table.viewport(), &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

/// How many of the cells `checkHovers` looked at showed their text cut and how many whole.
struct HoverCount {
  int cut = 0;
  int whole = 0;
};

/// Checks the cells of `column` in `rows` of `table`, each text in `font` with `insets` of its
/// cell beside it: a text too long for its cell has the whole text in its hover, one that fits
/// has none. A text within a pixel of fitting, where rounding decides, is left out.
inline HoverCount checkHovers(QTableView& table, int column, const std::vector<int>& rows, const QFont& font,
                              int insets, const std::string& at) {
  HoverCount count;
  for (const int row : rows) {
    const QString text = table.model()->index(row, column).data().toString();
    const double need = QFontMetricsF(font).horizontalAdvance(text) + insets;
    const int cell = table.visualRect(table.model()->index(row, column)).width();
    if (std::abs(need - cell) <= 1) continue;
    const bool cut = need > cell;
    (cut ? count.cut : count.whole) += 1;
    EXPECT_EQ(cellHover(table, row, column), cut ? text : QString())
        << at << ": " << text.toStdString() << (cut ? ", cut in " : ", whole in ") << cell;
  }
  return count;
}

}  // namespace vantrel::test

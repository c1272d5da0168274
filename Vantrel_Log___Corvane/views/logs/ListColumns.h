#pragma once

#include <vector>

#include <QRect>
#include <QSize>
#include <QString>

#include "model/Theme.h"

class QAbstractItemModel;
class QPainter;
class QTableView;
class QWidget;

namespace vantrel {

/// The columns of a list of files (pulls, LISTEN recordings) and the pieces drawn from them: the
/// line of titles, the table, and each cell's text. The line's inset stands before the first
/// column's text and after the last's; the last column, the file, takes the rest of the width and
/// sets its text a little further in.
struct ListColumns {
  struct Column {
    QString title;
    int width = 0;  ///< ignored for the last column
    bool trailing = false;
    /// Where a text too long for its cell is cut: at its end; at its start for texts that are alike
    /// at their start and told apart at their end; or in its middle for texts told apart at both.
    Qt::TextElideMode cut = Qt::ElideRight;
    /// The column holds file names: one of the program's own is cut keeping what tells it from the
    /// names around it (`FileNameCut`); any other where `cut` says.
    bool fileNames = false;
  };

  std::vector<Column> columns;
  int lineInset = 0;
  int fileInset = 0;

  int last() const { return static_cast<int>(columns.size()) - 1; }
  Qt::Alignment alignment(int column) const;
  /// The column's width on screen: the first takes the line's inset too.
  int width(int column) const;
  /// Where a cell's text goes within the cell.
  QRect textRect(QRect cell, int column) const;

  /// The line of titles, `height` high, in the dim bold title size on the background colour.
  QWidget* titleRow(int height) const;
  /// The table of `rows` in lines `rowHeight` high on the panel colour, without grid, headers,
  /// frame or Qt's own selection (the list keeps and paints its selection itself, through a
  /// `ListCellPainter`); the vertical scroll bar is always there, so the columns never move.
  QTableView* table(QAbstractItemModel& rows, int rowHeight) const;
  /// `text` as a cell of `column` `cellWidth` wide shows it: whole, or cut with "…" as its column
  /// cuts.
  QString shownText(int cellWidth, int column, const QString& text) const;
  /// Paints a cell of a line: the line colour behind a selected line, then `text` in `colour`, cut
  /// with "…" where it does not fit.
  void paintCell(QPainter& painter, QRect cell, int column, const QString& text, Color colour, bool selected) const;
  /// A cell's size: its column's width (none for the last) and the line's height.
  QSize cellSize(int column, int rowHeight) const { return {column < last() ? width(column) : 0, rowHeight}; }
};

}  // namespace vantrel

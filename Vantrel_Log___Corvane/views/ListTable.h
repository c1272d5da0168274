#pragma once

class QAbstractItemModel;
class QTableView;

namespace vantrel {

/// The table of a list of files (pulls, LISTEN recordings): `rows` shown in lines `rowHeight`
/// high on the panel colour, without grid, headers, frame or Qt's own selection, since the list
/// keeps and paints its selection itself; the last column takes the rest of the width, and the
/// vertical scroll bar is always there, so the columns never move.
QTableView* listTable(QAbstractItemModel& rows, int rowHeight);

}  // namespace vantrel

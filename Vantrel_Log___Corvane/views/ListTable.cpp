/*
 * Builds a table view that looks like a plain scrolling list, without headers, grid, selection or
 * keyboard focus.
 */
#include "views/ListTable.h"

#include <QHeaderView>
#include <QTableView>

#include "views/QtTheme.h"

namespace vantrel {

// The table has no parent yet, so the caller must place or delete it. It does not take ownership
// of `rows`.
QTableView* listTable(QAbstractItemModel& rows, int rowHeight) {
  auto* table = new QTableView;
  table->setModel(&rows);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  // Fixed rows ignore their contents' height and keep `rowHeight`.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(rowHeight);
  table->horizontalHeader()->setStretchLastSection(true);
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

}  // namespace vantrel

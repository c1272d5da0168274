/*
 * Connects a view's cells to `ListColumns`, which does the measuring, cutting and drawing, while
 * the `looks_` callback supplies colour and selection afresh on each paint.
 */
#include "views/logs/ListCellPainter.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace vantrel {

ListCellPainter::ListCellPainter(ListColumns columns, int rowHeight, Looks looks, QObject* parent)
    : QStyledItemDelegate(parent), columns_(std::move(columns)), rowHeight_(rowHeight), looks_(std::move(looks)) {}

void ListCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Look look = looks_(index);
  columns_.paintCell(*painter, option.rect, index.column(), index.data().toString(), look.colour, look.selected);
}

QSize ListCellPainter::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  return columns_.cellSize(index.column(), rowHeight_);
}

bool ListCellPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString text = index.data().toString();
  // Asks for the text as cut at the cell's present width, so the help follows what is on screen.
  if (columns_.shownText(option.rect.width(), index.column(), text) == text) {
    QToolTip::hideText();
  } else {
    // The rectangle is in viewport coordinates, hence the viewport as widget; the tip goes away
    // once the pointer leaves the cell.
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
  }
  return true;
}

}  // namespace vantrel

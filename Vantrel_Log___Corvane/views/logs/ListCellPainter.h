#pragma once

#include <functional>

#include <QStyledItemDelegate>

#include "model/Theme.h"
#include "views/logs/ListColumns.h"

namespace vantrel {

/// Paints the cells of a list of files (pulls, LISTEN recordings) as its `ListColumns` lay them
/// out: each text in its colour, on the line colour where its line is selected, cut with "…"
/// where its column cuts. A cell whose text is cut has the whole text in its hover help; a whole
/// one has none.
class ListCellPainter final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  /// How the list shows the cell at an index.
  struct Look {
    Color colour;
    bool selected = false;
  };
  using Looks = std::function<Look(const QModelIndex&)>;

  ListCellPainter(ListColumns columns, int rowHeight, Looks looks, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  ListColumns columns_;
  int rowHeight_;
  Looks looks_;
};

}  // namespace vantrel

/*
 * Wraps items into rows with a single routine, flow, that either measures or places. The size hint
 * and height-for-width queries run it without placing, and setGeometry runs it with placing, so
 * both follow the same wrapping rule. The layout owns the items in its list until takeAt hands one
 * out. Margins stay outside flow: callers add them to its result or take them off the rectangle
 * first.
 */
#include "views/widgets/FlowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QWidget>

namespace vantrel {

FlowLayout::FlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::setSpacing(int spacing) {
  spacing_ = spacing;
  invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
  items_.push_back(item);
  invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  // Qt walks a layout by raising the index until it gets null, so an index past the end has to be
  // answered, not treated as an error.
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  invalidate();
  // The item now belongs to the caller; the destructor deletes only what is still in the list.
  return item;
}

QSizeF FlowLayout::flow(const QRectF& line, bool place) const {
  const double left = line.left();
  double x = left;
  double y = line.top();
  double rowHeight = 0;
  double widest = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize ideal = item->sizeHint();
    if (x > left && x + ideal.width() > line.right()) {
      y += rowHeight + lineSpacing_;
      x = left;
      rowHeight = 0;
    }
    if (place) item->setGeometry(QRect(QPoint(std::lround(x), std::lround(y)), ideal));
    // Measured before the spacing is added, so the gap after a row's last item never counts.
    widest = std::max(widest, x - left + ideal.width());
    x += ideal.width() + spacing_;
    rowHeight = std::max(rowHeight, static_cast<double>(ideal.height()));
  }
  return {widest, y - line.top() + rowHeight};
}

QSizeF FlowLayout::sizeThatFits(std::optional<double> width) const {
  // With no width given the right edge is infinite, so nothing wraps and the single row gives the
  // natural width.
  const double line = width.value_or(std::numeric_limits<double>::infinity());
  const QSizeF reached = flow(QRectF(0, 0, line, 0), false);
  return {width.value_or(reached.width()), reached.height()};
}

int FlowLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const double line = std::max(width - m.left() - m.right(), 0);
  return static_cast<int>(std::ceil(sizeThatFits(line).height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
  const QSizeF natural = sizeThatFits(std::nullopt);
  const QMargins m = contentsMargins();
  return QSize(static_cast<int>(std::ceil(natural.width())), static_cast<int>(std::ceil(natural.height()))) +
         QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item, with each item on a row of its own at worst.
  QSize least;
  for (QLayoutItem* item : items_) {
    if (!item->isEmpty()) least = least.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return least + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  flow(QRectF(rect).marginsRemoved(contentsMargins()), true);
}

}  // namespace vantrel

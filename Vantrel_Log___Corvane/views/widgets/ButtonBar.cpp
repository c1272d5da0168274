/*
 * Places a row of buttons by hand. Adding or replacing a button, like resizing the bar, ends in
 * layOut, which takes the widths from SqueezedRow and sets the buttons from both ends inward. That
 * layout and the minimum size hint share one floor, the largest least of the row, so they agree on
 * how far the row can narrow.
 */
#include "views/widgets/ButtonBar.h"

#include <algorithm>
#include <cmath>

#include "model/SqueezedRow.h"
#include "views/widgets/BigButton.h"

namespace vantrel {

ButtonBar::ButtonBar(int gap, int height, QWidget* parent) : QWidget(parent), gap_(gap) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ButtonBar::add(QWidget* button, int own, int least) {
  button->setParent(this);
  items_.push_back({button, own, least});
  // The count follows the list only until the flexible space is set; later buttons leave it alone,
  // so layOut places them from the right.
  if (!flexible_) leading_ = items_.size();
  button->show();
  updateGeometry();
  layOut();
}

void ButtonBar::add(BigButton* button, int own) { add(button, own, button->leastWidth()); }

void ButtonBar::addFlexibleSpace() { flexible_ = true; }

void ButtonBar::replace(QWidget* old, QWidget* now) {
  const auto found = std::ranges::find(items_, old, &Item::button);
  if (found == items_.end()) return;
  // Only the pointer changes, so the new button takes over the slot's position and its own and
  // least widths.
  found->button = now;
  now->setParent(this);
  old->hide();
  old->deleteLater();
  now->show();
  layOut();
}

int ButtonBar::gaps() const { return items_.empty() ? 0 : static_cast<int>(items_.size() - 1) * gap_; }

int ButtonBar::rowLeast() const {
  int least = 0;
  for (const Item& item : items_) least = std::max(least, item.least);
  return least;
}

QSize ButtonBar::sizeHint() const {
  int own = gaps();
  for (const Item& item : items_) own += item.own;
  return {own, height()};
}

QSize ButtonBar::minimumSizeHint() const {
  int least = gaps();
  for (const Item& item : items_) least += std::min(item.own, rowLeast());
  return {least, height()};
}

void ButtonBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void ButtonBar::layOut() {
  std::vector<SqueezedRow::Item> shares;
  // With own widths 100 and 60 and leasts 40 and 70, the row's least is 70: the first may narrow
  // to 70, while the second, capped by its own width, stays at 60.
  for (const Item& item : items_) shares.push_back({double(item.own), double(std::min(item.own, rowLeast()))});
  const std::vector<double> widths = SqueezedRow::widths(shares, width() - gaps());
  const auto w = [&](std::size_t i) { return static_cast<int>(std::floor(widths[i])); };

  int left = 0;
  for (std::size_t i = 0; i < leading_; ++i) {
    items_[i].button->setGeometry(left, (height() - items_[i].button->height()) / 2, w(i), items_[i].button->height());
    left += w(i) + gap_;
  }
  int right = width();
  // The test comes before the decrement, so the body sees indices from the last down to leading_,
  // even when leading_ is 0.
  for (std::size_t i = items_.size(); i-- > leading_;) {
    right -= w(i);
    items_[i].button->setGeometry(right, (height() - items_[i].button->height()) / 2, w(i), items_[i].button->height());
    right -= gap_;
  }
}

}  // namespace vantrel

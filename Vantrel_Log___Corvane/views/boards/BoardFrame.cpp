/*
 * Gives a scrolling board its background and sizes and leaves the placing to the derived class.
 * Each resize runs layOut, which can place titles with placeTitle and must set the content's size,
 * as endLayout does, because the scroll area does not resize it.
 */
#include "views/boards/BoardFrame.h"

#include <algorithm>
#include <cmath>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel {

namespace {

constexpr double roomAllowance = 30;  // the board's width less the room for its tiles

}  // namespace

BoardFrame::BoardFrame(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillBackground(*this, Theme::bg);
  fillBackground(*viewport(), Theme::bg);
  fillBackground(*content_, Theme::bg);
  setWidget(content_);
}

// Measured from the board, not the viewport, so a scroll bar that appears does not change it: a
// board 1000 wide gives 970.
double BoardFrame::room() const { return width() - roomAllowance; }

int BoardFrame::whole(double value) { return static_cast<int>(std::floor(value)); }

void BoardFrame::resizeEvent(QResizeEvent* event) {
  // The base class goes first, so that layOut finds the viewport at its new size.
  QScrollArea::resizeEvent(event);
  layOut();
}

int BoardFrame::placeTitle(SectionTitle& title, int y) const {
  const int height = title.sizeHint().height();
  // A viewport 600 wide gives a title of 584; one narrower than both insets gives 0, not a
  // negative width.
  title.setGeometry(whole(inset), y, std::max(viewport()->width() - 2 * whole(inset), 0), height);
  return height;
}

void BoardFrame::endLayout(int bottom) { content_->resize(viewport()->width(), bottom + whole(inset)); }

}  // namespace vantrel

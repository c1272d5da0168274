/*
 * Shares one widget's height between a chart and a table, placing both by hand instead of through
 * a Qt layout. layOut() does all the placing: it runs at each resize, when the fold button is made
 * and when it is pressed. It asks chartFolded() whether the chart goes, takes the chart's height
 * from chartHeightIn(), gives the table the rest and brings the button up to date last.
 */
#include "views/logs/ChartAndGrid.h"

#include <algorithm>

#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include "views/logs/DataGrid.h"
#include "views/logs/TraceChart.h"
#include "views/widgets/BigButton.h"

namespace vantrel {

ChartAndGrid::ChartAndGrid(std::shared_ptr<const PullFile> file, int chartHeight, QWidget* parent)
    : QWidget(parent), ownChartHeight_(chartHeight), chart_(new TraceChart(file, this)), grid_(new DataGrid(file, this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int ChartAndGrid::chartHeightIn(int height, int own, int gridLeast) {
  const int leftByGrid = height - gap - gridLeast;
  // With own at 280 and gridLeast at 200, a height of 600 keeps the chart at 280, 400 gives it
  // 190, and 300 would leave 90, which the floor lifts to 120. The lower bound is capped at own
  // because std::clamp needs its bounds in order.
  const int wanted = std::clamp(leftByGrid, std::min(chartFloor, own), own);
  return std::min(wanted, std::max(0, height - gap));
}

int ChartAndGrid::gridHeightFor(int rows) const {
  const QTableView& table = grid_->table();
  int height = DataGrid::headerHeight + rows * DataGrid::rowHeight;
  const int scrollBar = table.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table.horizontalScrollBar());
  // The columns are measured against the width the rows leave beside a vertical scroll bar.
  if (table.horizontalHeader()->length() > width() - scrollBar) height += scrollBar;
  // What the grid stacks under its table: the note and its gap, when there is a note.
  if (grid_->note()) height += grid_->layout()->minimumSize().height() - table.minimumSizeHint().height();
  return height;
}

BigButton& ChartAndGrid::foldButton(double width, double height) {
  // The pointer turns null if the container deletes the button, and the next call makes a new one.
  // Width and height count only when a button is made.
  if (!foldButton_) {
    // The button lives in the container's row, which may outlast the stack by a moment.
    foldButton_ = new BigButton({.width = width, .height = height, .size = 12, .action = [stack = QPointer(this)] {
                                   if (stack) stack->toggleChart();
                                 }},
                                this);
    // With a button present a cramped chart may fold, so the stack is laid out again at once.
    layOut();
  }
  return *foldButton_;
}

void ChartAndGrid::toggleChart() {
  chartWanted_ = !chartWanted_;
  layOut();
}

bool ChartAndGrid::cramped() const {
  return height() < std::min(chartFloor, ownChartHeight_) + gap + gridHeightFor(fewRows);
}

bool ChartAndGrid::chartFolded() const { return foldButton_ && !chartWanted_ && cramped(); }

QSize ChartAndGrid::sizeHint() const { return {0, ownChartHeight_ + gap + gridHeightFor(fewRows)}; }

QSize ChartAndGrid::minimumSizeHint() const { return {0, std::min(chartFloor, ownChartHeight_) + gap}; }

void ChartAndGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void ChartAndGrid::layOut() {
  const bool folded = chartFolded();
  const int chart = folded ? 0 : chartHeightIn(height(), ownChartHeight_, gridHeightFor(fewRows));
  chart_->setVisible(!folded);
  chart_->setGeometry(0, 0, width(), chart);
  const int gridTop = folded ? 0 : chart + gap;
  grid_->setGeometry(0, gridTop, width(), std::max(0, height() - gridTop));
  showFoldButton();
}

void ChartAndGrid::showFoldButton() {
  if (!foldButton_) return;
  BigButton::Fields fields = foldButton_->fields();
  fields.caption = chartFolded() ? QStringLiteral("SHOW CHART") : QStringLiteral("HIDE CHART");
  // The fields are set only when the caption changes, as this runs at every resize.
  if (fields.caption != foldButton_->fields().caption) foldButton_->setFields(std::move(fields));
  foldButton_->setVisible(cramped());
}

}  // namespace vantrel

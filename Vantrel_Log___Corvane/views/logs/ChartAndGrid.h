#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "replay/PullFile.h"

namespace vantrel {

class BigButton;
class DataGrid;
class TraceChart;

/// A pull's chart over its table, as the pull viewer and the LISTEN recording viewer show them.
/// The chart keeps its own height while the table under it still shows `fewRows` whole rows; in
/// less room it gives up height, down to `chartFloor`. The table takes all the height the chart
/// leaves. Neither ever covers the other.
///
/// Where even the chart at its floor would leave the table fewer than its few rows, a stack with a
/// fold button folds the chart away and gives the table the whole height; the button, which the
/// container places among its own and which shows only in that little room, brings the chart back
/// and folds it again. A stack without the button never folds: its table shows fewer rows instead.
class ChartAndGrid final : public QWidget {
  Q_OBJECT

 public:
  /// Between the chart and the table.
  static constexpr int gap = 10;
  /// The least height the chart gives way to: its plot is then 78 high, room enough for the five
  /// engine-speed lines and their labels apart, the legend and the time ticks.
  static constexpr int chartFloor = 120;
  /// The rows the table keeps in view before the chart stops giving way.
  static constexpr int fewRows = 5;

  /// `chartHeight` is the chart's own height, kept wherever there is room for it.
  ChartAndGrid(std::shared_ptr<const PullFile> file, int chartHeight, QWidget* parent = nullptr);

  TraceChart& chart() const { return *chart_; }
  DataGrid& grid() const { return *grid_; }

  /// The button that folds the chart away and brings it back, `width` by `height` as the buttons
  /// beside it, for the container to place at once; made by the first call, which lets the chart
  /// fold. It reads "SHOW CHART" while the chart is folded, "HIDE CHART" while it is not.
  BigButton& foldButton(double width, double height);
  /// Whether the stack is too short for the chart at its floor over the few rows. Only then is
  /// the fold button shown.
  bool cramped() const;
  /// Whether the chart is folded away: the stack is cramped, has a fold button, and the button
  /// has not brought the chart back.
  bool chartFolded() const;

  /// The chart's height in a stack `height` high, for a chart of `own` height over a table that
  /// needs `gridLeast` to show its few rows: `own` when both fit, else what the table leaves but
  /// no less than the floor (or `own`, when that is lower), and never more than the stack holds.
  static int chartHeightIn(int height, int own, int gridLeast);

  /// The table's height with `rows` whole rows in view at the present width: its header, the
  /// rows, the sideways scroll bar when the columns are wider than the table, and the note under
  /// the table when it has one.
  int gridHeightFor(int rows) const;

  /// The chart at its own height over the table with its few rows.
  QSize sizeHint() const override;
  /// The chart at its floor; the table may then be squeezed out of sight.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  /// The fold button's action: the chart back, or folded again.
  void toggleChart();
  /// The fold button's caption for the chart's state, and whether it shows at all.
  void showFoldButton();

  int ownChartHeight_;
  TraceChart* chart_;
  DataGrid* grid_;
  /// Placed by the container, so it may go before the stack does.
  QPointer<BigButton> foldButton_;
  /// The person brought the chart back; it stays until they fold it again.
  bool chartWanted_ = false;
};

}  // namespace vantrel

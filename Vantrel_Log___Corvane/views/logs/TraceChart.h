#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "replay/PullFile.h"

class QPainter;

namespace vantrel {

/// A recorded pull drawn over time: engine speed, boost and air/fuel ratio as traces on fixed
/// scales, knock as short marks along the bottom, over engine-speed grid lines and time ticks, with
/// a legend in the plot's top-left corner. It reads nothing but the pull, finds its columns by their
/// titles, keeps no state and takes no input; the container gives it its size.
class TraceChart final : public QWidget {
  Q_OBJECT

 public:
  /// Title beginnings of each channel, in order of preference.
  static const std::vector<std::string_view> rpmPrefixes;
  static const std::vector<std::string_view> boostPrefixes;
  static const std::vector<std::string_view> afrPrefixes;
  static const std::vector<std::string_view> knockPrefixes;

  /// Drawn instead of the chart for a pull with fewer than two rows or no engine-speed column.
  static const QString notice;

  explicit TraceChart(std::shared_ptr<const PullFile> file, QWidget* parent = nullptr);

  const PullFile& file() const { return *file_; }

  /// Draws the whole chart of `file` on a canvas of `size`.
  static void draw(QPainter& painter, QSizeF size, const PullFile& file);

  /// The plot inside a canvas: 58 from the left, 70 from the right, 16 from the top, 26 from the
  /// bottom, never narrower or lower than 10.
  static QRectF plotRect(QSizeF size);

  /// Seconds between time ticks for a span: the first of 1, 2, 5, 10, 15, 30, 60, 120, 300, 600 that
  /// is at least an eighth of the span, else 1200; a span that would need more than 1,000 ticks
  /// takes the smallest whole multiple of 1200 that keeps to 1,000.
  static double timeStep(double span);
  /// The times of the ticks from `t0` to `t1`: the whole multiples of the step from the first at or
  /// after `t0`; never more than 1,000.
  static std::vector<double> timeTicks(double t0, double t1);
  /// A tick's label: its time as a whole number of seconds, truncated, and " s" ("14 s").
  static QString tickLabel(double seconds);

  /// A label of the boost scale at the plot's right: "-10 psi", "0 psi", "+10 psi".
  static QString boostLabel(int psi);

  /// A line across the plot at height `y`.
  static QPainterPath horizontalLine(const QRectF& plot, double y);
  /// A line from the top to the bottom of the plot at time `t` of the range `t0` to `t1`.
  static QPainterPath timeLine(const QRectF& plot, double t, double t0, double t1);
  /// A knock mark: 14 high on the plot's bottom edge, at the time of row `i`.
  static QPainterPath timeTick(const QRectF& plot, const std::vector<double>& times, std::size_t i, double t0,
                               double t1);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const PullFile> file_;
};

}  // namespace vantrel

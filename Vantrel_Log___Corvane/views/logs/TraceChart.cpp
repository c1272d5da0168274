#include "views/logs/TraceChart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/NumberText.h"
#include "settings/Channels.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

const std::vector<std::string_view> TraceChart::rpmPrefixes = {"RPM ("};
const std::vector<std::string_view> TraceChart::boostPrefixes = {"Boost (COBB", "Manifold Rel Pressure", "Boost (MAP",
                                                                 "Boost (psi"};
const std::vector<std::string_view> TraceChart::afrPrefixes = {"AF Sensor #1 Ratio", "AF Sens 1 Ratio", "Wideband AFR"};
const std::vector<std::string_view> TraceChart::knockPrefixes = {"Feedback Knock (", "Feedback Knock? (FF8514"};
const QString TraceChart::notice = QStringLiteral("NO TIME OR RPM COLUMN TO DRAW");

namespace {

constexpr double leftMargin = 58;
constexpr double rightMargin = 70;
constexpr double topMargin = 16;
constexpr double bottomMargin = 26;
constexpr double smallestPlot = 10;
constexpr double knockMarkHeight = 14;
constexpr double legendGap = 14;
constexpr std::size_t mostTicks = 1000;
constexpr double longStep = 1200;
constexpr std::array<double, 10> steps = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600};

QFont captionFont() { return systemFont(32.0 / 3.0, true); }

/// A value's place on a scale from `bottom` to `top`, held to the plot.
double fraction(double value, double bottom, double top) {
  return std::clamp((value - bottom) / (top - bottom), 0.0, 1.0);
}

/// The time range of a pull with at least two rows: first time to last, or one second from the
/// first when the last is not later.
struct TimeRange {
  double t0;
  double t1;
  double span() const { return t1 - t0; }
};

TimeRange timeRange(const std::vector<double>& time) {
  const double t0 = time.front();
  const double last = time.back();
  return {t0, t0 < last ? last : t0 + 1};
}

double xAt(const QRectF& plot, double t, double t0, double t1) { return plot.left() + plot.width() * (t - t0) / (t1 - t0); }
double yAt(const QRectF& plot, double f) { return plot.bottom() - plot.height() * f; }

/// Text whose left side's middle is at `point`.
void drawLeftMiddle(QPainter& painter, QPointF point, const QString& text) {
  painter.drawText(QRectF(point.x(), point.y() - 50, 1000, 100), Qt::AlignLeft | Qt::AlignVCenter, text);
}

/// Text centred on `point`.
void drawCentred(QPainter& painter, QPointF point, const QString& text) {
  painter.drawText(QRectF(point.x() - 500, point.y() - 50, 1000, 100), Qt::AlignCenter, text);
}

/// Strokes `path`, a long one in pieces. Qt's antialiasing rasteriser slows down far faster than
/// the outline grows: one stroke of an hour of a pull takes the best part of a second, pieces of
/// 16 points take milliseconds. Neighbouring pieces share a segment, so every join is still drawn
/// round; a trace that long has a few points to a pixel, so the shared segments are specks.
void strokeInPieces(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  constexpr int wholeUpTo = 256;
  constexpr qsizetype piece = 16;
  if (path.elementCount() <= wholeUpTo) {
    painter.strokePath(path, pen);
    return;
  }
  for (const QPolygonF& line : path.toSubpathPolygons()) {
    for (qsizetype start = 0; start + 1 < line.size(); start += piece - 2) {
      QPainterPath part;
      part.addPolygon(line.mid(start, piece));
      painter.strokePath(part, pen);
    }
  }
}

/// Strokes a trace as if at once: a see-through colour is laid down opaque on a layer of its own,
/// which is then drawn with the colour's opacity, so where pieces overlap nothing shows twice.
void strokeTrace(QPainter& painter, const QPainterPath& path, QColor colour, double width) {
  QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  if (colour.alpha() == 255) {
    strokeInPieces(painter, path, pen);
    return;
  }
  const double ratio = painter.device()->devicePixelRatioF();
  QImage layer(QSizeF(painter.device()->width() * ratio, painter.device()->height() * ratio).toSize(),
               QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  QPainter onLayer(&layer);
  onLayer.setRenderHints(painter.renderHints());
  onLayer.setTransform(painter.transform());
  QColor opaque = colour;
  opaque.setAlpha(255);
  pen.setColor(opaque);
  strokeInPieces(onLayer, path, pen);
  onLayer.end();
  painter.save();
  painter.resetTransform();
  painter.setOpacity(colour.alphaF());
  painter.drawImage(QPointF(0, 0), layer);
  painter.restore();
}

/// Builds one trace as one path. A row with a value joins the previous row when that had one too
/// and starts a new piece otherwise, so a missing value leaves a gap. Where several rows fall into
/// one pixel column only the first, the lowest, the highest and the last are kept, in row order:
/// the stroke covers the same pixels while an hour of rows costs a few thousand points.
class TraceBuilder {
 public:
  /// `pixelsPerUnit`: device pixels to one unit of x.
  explicit TraceBuilder(double pixelsPerUnit) : pixelsPerUnit_(pixelsPerUnit) {}

  void add(QPointF point) {
    const double column = std::floor(point.x() * pixelsPerUnit_);
    if (joined_ && column == column_) {
      ++count_;
      if (point.y() < low_.point.y()) low_ = {point, count_};
      if (point.y() > high_.point.y()) high_ = {point, count_};
      last_ = point;
      return;
    }
    flush();
    if (joined_) {
      path_.lineTo(point);
    } else {
      path_.moveTo(point);
    }
    joined_ = true;
    column_ = column;
    count_ = 0;
    low_ = high_ = {point, 0};
    last_ = point;
  }

  void breakLine() {
    flush();
    joined_ = false;
  }

  QPainterPath finish() {
    flush();
    return std::move(path_);
  }

 private:
  struct Seen {
    QPointF point;
    int order = 0;  // rows after the column's first
  };

  // The column's lowest and highest in the order they came, then its last row.
  void flush() {
    if (!joined_ || count_ == 0) return;
    const auto [first, second] = low_.order < high_.order ? std::pair(low_, high_) : std::pair(high_, low_);
    for (const Seen& seen : {first, second}) {
      if (seen.order > 0 && seen.order < count_) path_.lineTo(seen.point);
    }
    path_.lineTo(last_);
    count_ = 0;
  }

  double pixelsPerUnit_;
  QPainterPath path_;
  bool joined_ = false;
  double column_ = 0;
  int count_ = 0;
  Seen low_;
  Seen high_;
  QPointF last_;
};

QPainterPath tracePath(const QRectF& plot, const PullFile& file, const TimeRange& range, std::size_t column,
                       double bottom, double top, double pixelsPerUnit) {
  TraceBuilder trace(pixelsPerUnit);
  const std::vector<double>& values = file.data[column];  // the rows past it have no value
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (std::isnan(v)) {
      trace.breakLine();
    } else {
      trace.add({xAt(plot, file.time[i], range.t0, range.t1), yAt(plot, fraction(v, bottom, top))});
    }
  }
  return trace.finish();
}

void drawRpmGrid(QPainter& painter, const QRectF& plot) {
  for (int rpm = 0; rpm <= 8000; rpm += 2000) {
    const double y = yAt(plot, rpm / 8000.0);
    painter.strokePath(TraceChart::horizontalLine(plot, y), QPen(toQColor(Theme::line), 1));
    painter.setPen(toQColor(Theme::dim));
    drawLeftMiddle(painter, {4, y}, QString::fromStdString(Channels::wholeNumberText(rpm)));
  }
}

void drawTimeGrid(QPainter& painter, const QRectF& plot, const TimeRange& range) {
  for (double tick : TraceChart::timeTicks(range.t0, range.t1)) {
    painter.strokePath(TraceChart::timeLine(plot, tick, range.t0, range.t1), QPen(toQColor(Theme::line), 1));
    painter.setPen(toQColor(Theme::dim));
    drawCentred(painter, {xAt(plot, tick, range.t0, range.t1), plot.bottom() + 14}, TraceChart::tickLabel(tick));
  }
}

void drawBoostLabels(QPainter& painter, const QRectF& plot) {
  painter.setPen(toQColor(Theme::dim));
  for (int psi = -10; psi <= 20; psi += 10) {
    drawLeftMiddle(painter, {plot.right() + 6, yAt(plot, (psi + 15) / 40.0)}, TraceChart::boostLabel(psi));
  }
}

void drawKnockMarks(QPainter& painter, const QRectF& plot, const PullFile& file, const TimeRange& range,
                    std::size_t column) {
  const QPen pen(toQColor(Theme::bad), 2);
  const std::vector<double>& values = file.data[column];
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] < 0) painter.strokePath(TraceChart::timeTick(plot, file.time, i, range.t0, range.t1), pen);
  }
}

void drawLegend(QPainter& painter, QSizeF size, const QRectF& plot) {
  const std::array<std::pair<QString, QColor>, 4> labels = {{{QStringLiteral("RPM"), toQColor(Theme::cyan)},
                                                            {QStringLiteral("BOOST psi"), toQColor(Theme::pink)},
                                                            {QStringLiteral("AFR (8-20)"), toQColor(Theme::text)},
                                                            {QStringLiteral("KNOCK"), toQColor(Theme::bad)}}};
  const QFontMetricsF metrics(painter.font());
  const QRectF limit(QPointF(0, 0), size);
  double x = plot.left() + 8;
  for (const auto& [text, colour] : labels) {
    painter.setPen(colour);
    painter.drawText(QRectF(x, plot.top() + 4, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, text);
    x += metrics.boundingRect(limit, Qt::AlignLeft | Qt::AlignTop, text).width() + legendGap;
  }
}

}  // namespace

TraceChart::TraceChart(std::shared_ptr<const PullFile> file, QWidget* parent) : QWidget(parent), file_(std::move(file)) {
  fillBackground(*this, Theme::bg);
}

void TraceChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter, size(), *file_);
}

QRectF TraceChart::plotRect(QSizeF size) {
  return {leftMargin, topMargin, std::max(size.width() - leftMargin - rightMargin, smallestPlot),
          std::max(size.height() - topMargin - bottomMargin, smallestPlot)};
}

double TraceChart::timeStep(double span) {
  const auto fits = std::find_if(steps.begin(), steps.end(), [&](double step) { return step >= span / 8; });
  if (fits != steps.end()) return *fits;
  // Beyond the table the step stays 1200 s until a span would need more ticks than are worth drawing.
  const double multiple = std::ceil(span / (longStep * (mostTicks - 1)));
  return longStep * std::max(multiple, 1.0);
}

std::vector<double> TraceChart::timeTicks(double t0, double t1) {
  const double step = timeStep(t1 - t0);
  const double first = std::ceil(t0 / step) * step;
  std::vector<double> ticks;
  // Counted rather than summed, so a step lost in the rounding of a huge time cannot loop forever.
  for (std::size_t k = 0; k < mostTicks; ++k) {
    const double tick = first + static_cast<double>(k) * step;
    if (tick > t1) break;
    ticks.push_back(tick);
  }
  return ticks;
}

QString TraceChart::tickLabel(double seconds) {
  // Adding 0 turns a truncated -0 into 0, as a whole-number format would print it.
  return QString::fromStdString(NumberText::fixed(std::trunc(seconds) + 0.0, 0)) + QStringLiteral(" s");
}

QString TraceChart::boostLabel(int psi) {
  return (psi > 0 ? QStringLiteral("+") : QString()) + QString::number(psi) + QStringLiteral(" psi");
}

QPainterPath TraceChart::horizontalLine(const QRectF& plot, double y) {
  QPainterPath path;
  path.moveTo(plot.left(), y);
  path.lineTo(plot.right(), y);
  return path;
}

QPainterPath TraceChart::timeLine(const QRectF& plot, double t, double t0, double t1) {
  const double x = xAt(plot, t, t0, t1);
  QPainterPath path;
  path.moveTo(x, plot.top());
  path.lineTo(x, plot.bottom());
  return path;
}

QPainterPath TraceChart::timeTick(const QRectF& plot, const std::vector<double>& times, std::size_t i, double t0,
                                  double t1) {
  const double x = xAt(plot, times[i], t0, t1);
  QPainterPath path;
  path.moveTo(x, plot.bottom() - knockMarkHeight);
  path.lineTo(x, plot.bottom());
  return path;
}

void TraceChart::draw(QPainter& painter, QSizeF size, const PullFile& file) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(captionFont());
  const std::optional<std::size_t> rpm = file.columnIndex(rpmPrefixes);
  if (file.time.size() < 2 || !rpm) {
    painter.setPen(toQColor(Theme::dim));
    painter.drawText(QRectF(leftMargin, topMargin, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, notice);
    return;
  }
  const TimeRange range = timeRange(file.time);
  const QRectF plot = plotRect(size);

  drawRpmGrid(painter, plot);
  drawTimeGrid(painter, plot, range);
  drawBoostLabels(painter, plot);

  const double pixelsPerUnit = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  strokeTrace(painter, tracePath(plot, file, range, *rpm, 0, 8000, pixelsPerUnit), toQColor(Theme::cyan), 2);
  if (const auto boost = file.columnIndex(boostPrefixes)) {
    strokeTrace(painter, tracePath(plot, file, range, *boost, -15, 25, pixelsPerUnit), toQColor(Theme::pink), 2);
  }
  if (const auto afr = file.columnIndex(afrPrefixes)) {
    QColor colour = toQColor(Theme::text);
    colour.setAlphaF(0.67f);
    strokeTrace(painter, tracePath(plot, file, range, *afr, 8, 20, pixelsPerUnit), colour, 1);
  }
  if (const auto knock = file.columnIndex(knockPrefixes)) drawKnockMarks(painter, plot, file, range, *knock);

  drawLegend(painter, size, plot);
}

}  // namespace vantrel

/*
 * Draws a speed arc in a band of fixed height, with titles, a central readout, side values and two
 * lamp child widgets. `setFields` stores the new values and asks for a repaint, of a small region
 * when the speed alone changed. `paintEvent` then stacks three things: the scale drawn for no
 * speed, the scale drawn for the top speed clipped to a wedge over the lit segments, and the
 * changing texts. Geometry is worked out anew from the width and the speed wherever it is needed,
 * and the wedge is kept between repaints. The static `paint` draws the same picture without layers
 * or lamps.
 */
#include "views/header/ArcTach.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <utility>
#include <QPainterPath>

#include "model/ArcGeometry.h"
#include "views/header/Lamp.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextPainting.h"

namespace vantrel {

namespace {

// The decimal point matters: 34 / 3 in integers would give 11 rather than about 11.33.
constexpr double titlePixels = 34.0 / 3;
constexpr double labelPixels = 10;
constexpr double readoutPixels = 40;
constexpr double sideValuePixels = 76.0 / 3;
constexpr QPointF titleAt{20, 6};
constexpr QPointF subtitleAt{20, 24};
// Vertical centres of the side texts, from the top of the band: each value sits 24 below its
// label.
constexpr double sideLabelLine = 82;
constexpr double sideValueLine = 106;

QPointF toPoint(ArcGeometry::Point p) { return {p.x, p.y}; }

// Leaves its pen and brush set on the painter, so the caller has to save and restore around it.
// Without a pen no outline widens the segments into their gaps.
void paintSegments(QPainter& painter, const ArcGeometry& g) {
  painter.setPen(Qt::NoPen);
  for (const ArcGeometry::Segment& segment : g.segments) {
    const QPointF corners[4] = {toPoint(segment.corners[0]), toPoint(segment.corners[1]),
                                toPoint(segment.corners[2]), toPoint(segment.corners[3])};
    painter.setBrush(toQColor(segment.fill));
    painter.drawConvexPolygon(corners, 4);
  }
}

}  // namespace

// The lamps are children of the widget, so Qt deletes them with it. The opaque attribute means Qt
// clears nothing before a repaint: the scale's background fill has to cover the band.
ArcTach::ArcTach(QWidget* parent) : QWidget(parent), cel_(new CheckEngineLight(this)), oil_(new OilPressureLight(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(bandHeight);
  setMinimumWidth(1);
  // `onCel` is looked up at the click, so it may be set after construction or left empty.
  cel_->onClick = [this] {
    if (onCel) onCel();
  };
  placeLamps();
}

// Equal fields return early and cause no repaint. Otherwise the lamps are updated first, then the
// smallest sufficient repaint is requested.
void ArcTach::setFields(Fields fields) {
  if (fields == fields_) return;
  const Fields before = std::exchange(fields_, std::move(fields));
  cel_->setStatus(fields_.cel);
  cel_->setToolTip(QString::fromStdString(fields_.celHelp));
  oil_->setLit(fields_.oil);
  oil_->setToolTip(QString::fromStdString(fields_.oilHelp));
  cel_->setVisible(fields_.showSides);
  oil_->setVisible(fields_.showSides);
  // The new fields with the old speed put back equal the old fields exactly when nothing but the
  // speed changed. A new gear along with a new speed therefore repaints the whole band.
  Fields sameSpeed = fields_;
  sameSpeed.rpm = before.rpm;
  if (sameSpeed == before) {
    update(changedBySpeed(before.rpm, fields_.rpm));
  } else {
    update();
  }
}

// The region has to cover what the old speed drew as well as what the new one draws. Its fonts and
// positions must match those in `paintReadouts`, or remains of old text stay on screen.
QRegion ArcTach::changedBySpeed(std::optional<double> before, std::optional<double> now) const {
  const ArcGeometry a = ArcGeometry::of(width(), before);
  const ArcGeometry b = ArcGeometry::of(width(), now);
  // Where a text of `font` drawn with its centre or top-left at `at` may fall, before and after.
  constexpr int antialiasing = 2;
  const auto textArea = [](const QFont& font, QPointF at, bool centred, const std::string& one, const std::string& other) {
    const QFontMetricsF metrics(font);
    // The wider of the two texts counts: going from "1000" to "999" must also erase the room of
    // the fourth digit.
    const double wide = std::max(metrics.horizontalAdvance(QString::fromStdString(one)),
                                 metrics.horizontalAdvance(QString::fromStdString(other)));
    const QPointF topLeft = centred ? at - QPointF(wide / 2, metrics.height() / 2) : at;
    return QRectF(topLeft, QSizeF(wide, metrics.height())).toAlignedRect().adjusted(-antialiasing, -antialiasing,
                                                                                   antialiasing, antialiasing);
  };
  QRegion changed = textArea(monospacedFont(readoutPixels, QFont::Bold), {b.centre.x, readoutLine}, true, a.readout,
                             b.readout);
  if (a.subtitle != b.subtitle) changed += textArea(systemFont(titlePixels, true), subtitleAt, false, a.subtitle, b.subtitle);
  // Segments lit both before and after keep their look. Going from 12 lit to 15, or back, adds
  // segments 12, 13 and 14; equal counts add none.
  for (int i = std::min(a.litCount, b.litCount); i < std::max(a.litCount, b.litCount); ++i) {
    QPolygonF corners;
    for (const ArcGeometry::Point& p : b.segments[static_cast<std::size_t>(i)].corners) corners << toPoint(p);
    changed += corners.boundingRect().toAlignedRect().adjusted(-antialiasing, -antialiasing, antialiasing, antialiasing);
  }
  return changed;
}

void ArcTach::resizeEvent(QResizeEvent*) { placeLamps(); }

// `move` takes a top left corner, so half the lamp's frame is taken off to centre each lamp on the
// readout's line, `sideLamp` to either side of the middle.
void ArcTach::placeLamps() {
  const QSizeF half = QSizeF(Lamp::frame) / 2;
  const double middle = width() / 2.0;
  cel_->move(QPointF(middle - sideLamp - half.width(), readoutLine - half.height()).toPoint());
  oil_->move(QPointF(middle + sideLamp - half.width(), readoutLine - half.height()).toPoint());
}

void ArcTach::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ArcGeometry g = ArcGeometry::of(width(), fields_.rpm);
  // The side labels are part of both layers, so showing or hiding them makes both out of date.
  if (layersShowSides_ != fields_.showSides) {
    unlit_.invalidate();
    lit_.invalidate();
    layersShowSides_ = fields_.showSides;
  }
  unlit_.draw(painter, *this, [&](QPainter& on) { paintLayer(on, std::nullopt); });
  if (g.litCount > 0) {
    // Made from a polygon the wedge costs more than the copy it clips, so it is kept while the
    // same segments are lit.
    if (wedgeLit_ != g.litCount || wedgeWidth_ != width()) {
      wedge_ = litWedge(g);
      wedgeLit_ = g.litCount;
      wedgeWidth_ = width();
    }
    // The clip must be gone before the readouts are drawn, or they would be cut to the wedge.
    painter.save();
    painter.setClipRegion(wedge_);
    lit_.draw(painter, *this, [&](QPainter& on) { paintLayer(on, ArcGeometry::scaleTop); });
    painter.restore();
  }
  paintReadouts(painter, g, fields_);
}

void ArcTach::paintLayer(QPainter& painter, std::optional<double> rpm) const {
  paintScale(painter, ArcGeometry::of(width(), rpm), fields_.showSides);
}

// A region clips in whole pixels with hard edges, so its last ray runs through a gap, where it
// cuts no segment. With 10 segments lit the wedge spans 11 steps less half a gap, the extra step
// lying before the first segment.
QRegion ArcTach::litWedge(const ArcGeometry& g) {
  // From the arc's centre out past the band, between a ray a little before the first segment and a
  // ray through the middle of the gap after the last lit one; the far side follows the circle so the
  // wedge stays whole however wide the arc.
  const double step = g.sweep / ArcGeometry::segmentCount;
  const double from = g.startAngle - step;
  const double to = g.startAngle + step * (g.litCount - ArcGeometry::segmentGap / 2);
  const double far = g.radius + ArcTach::bandHeight;
  constexpr int farPoints = 16;
  QPolygon wedge;
  wedge << QPointF(g.centre.x, g.centre.y).toPoint();
  for (int i = 0; i <= farPoints; ++i) wedge << toPoint(g.at(far, from + (to - from) * i / farPoints)).toPoint();
  return QRegion(wedge);
}

void ArcTach::paint(QPainter& painter, double width, const Fields& fields) {
  const ArcGeometry g = ArcGeometry::of(width, fields.rpm);
  paintScale(painter, g, fields.showSides);
  paintReadouts(painter, g, fields);
}

// Whatever is drawn here ends up in the kept layers, so it may depend on nothing but the geometry
// and `showSides`. A text that changes with other fields belongs in `paintReadouts`.
void ArcTach::paintScale(QPainter& painter, const ArcGeometry& g, bool showSides) {
  painter.save();
  // The fill comes first, since it covers all that was there; twice the centre's x is its width.
  painter.fillRect(QRectF(0, 0, g.centre.x * 2, bandHeight), toQColor(Theme::bg));
  painter.setRenderHint(QPainter::Antialiasing);
  paintSegments(painter, g);

  const QFont labelFont = systemFont(labelPixels, true);
  for (const ArcGeometry::Label& label : g.labels) {
    drawTextCentred(painter, toPoint(label.centre), QString::fromStdString(label.text), labelFont, Theme::dim);
  }
  const QFont titleFont = systemFont(titlePixels, true);
  drawTextAt(painter, titleAt, QStringLiteral("ENGINE SPEED   /   RPM"), titleFont, Theme::cyan);
  if (showSides) {
    const double cx = g.centre.x;
    drawTextCentred(painter, {cx - sideReadout, sideLabelLine}, QStringLiteral("GEAR"), titleFont, Theme::dim);
    drawTextCentred(painter, {cx + sideReadout, sideLabelLine}, QStringLiteral("SI-DRIVE"), titleFont, Theme::dim);
  }
  painter.restore();
}

// Clears nothing under its texts: the scale must have been laid down over the same area just
// before, or new digits would pile up on old ones.
void ArcTach::paintReadouts(QPainter& painter, const ArcGeometry& g, const Fields& fields) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont titleFont = systemFont(titlePixels, true);
  drawTextAt(painter, subtitleAt, QString::fromStdString(g.subtitle), titleFont, Theme::dim);
  const double cx = g.centre.x;
  drawTextCentred(painter, {cx, readoutLine}, QString::fromStdString(g.readout), monospacedFont(readoutPixels, QFont::Bold),
                  Theme::cyan);
  if (fields.showSides) {
    const QFont valueFont = monospacedFont(sideValuePixels, QFont::Bold);
    drawTextCentred(painter, {cx - sideReadout, sideValueLine}, QString::fromStdString(fields.gear), valueFont,
                    Theme::text);
    drawTextCentred(painter, {cx + sideReadout, sideValueLine}, QString::fromStdString(fields.mode), valueFont,
                    Theme::text);
  }
  painter.restore();
}

}  // namespace vantrel

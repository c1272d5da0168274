/*
 * Draws the engine-speed band and keeps the two lamp widgets placed over it. New values enter
 * through setFields, which updates the lamps at once and asks for a repaint; paintEvent then hands
 * the stored fields to the static paint. That method takes segments, labels and texts from
 * ArcGeometry and reads nothing from the widget, so other screens can call it with a painter of
 * their own.
 */
#include "views/ArcTach.h"

#include <QPainter>
#include <QPainterPath>

#include "model/ArcGeometry.h"
#include "views/Lamp.h"
#include "views/QtTheme.h"
#include "views/SystemFont.h"
#include "views/TextPainting.h"

namespace vantrel {

namespace {

constexpr double titlePixels = 34.0 / 3;
constexpr double labelPixels = 10;
constexpr double readoutPixels = 40;
constexpr double sideValuePixels = 76.0 / 3;
constexpr QPointF titleAt{20, 6};
constexpr QPointF subtitleAt{20, 24};
constexpr double sideLabelLine = 82;
constexpr double sideValueLine = 106;

QPointF toPoint(ArcGeometry::Point p) { return {p.x, p.y}; }

void paintSegments(QPainter& painter, const ArcGeometry& g) {
  // With no pen the segments keep the size of their corners; an outline would widen them into the
  // gaps.
  painter.setPen(Qt::NoPen);
  for (const ArcGeometry::Segment& segment : g.segments) {
    const QPointF corners[4] = {toPoint(segment.corners[0]), toPoint(segment.corners[1]),
                                toPoint(segment.corners[2]), toPoint(segment.corners[3])};
    painter.setBrush(toQColor(segment.fill));
    painter.drawConvexPolygon(corners, 4);
  }
}

}  // namespace

ArcTach::ArcTach(QWidget* parent) : QWidget(parent), cel_(new CheckEngineLight(this)), oil_(new OilPressureLight(this)) {
  // Qt does not clear an opaque widget before painting, so paint must fill the whole band first or
  // old pixels would remain.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(bandHeight);
  setMinimumWidth(1);
  // onCel is looked up at each click, so it may be set after construction, and a click does
  // nothing while it is empty.
  cel_->onClick = [this] {
    if (onCel) onCel();
  };
  placeLamps();
}

void ArcTach::setFields(Fields fields) {
  // Equal fields end here, so a first call with default fields leaves the lamps as they were
  // constructed.
  if (fields == fields_) return;
  fields_ = std::move(fields);
  cel_->setStatus(fields_.cel);
  cel_->setToolTip(QString::fromStdString(fields_.celHelp));
  oil_->setLit(fields_.oil);
  oil_->setToolTip(QString::fromStdString(fields_.oilHelp));
  cel_->setVisible(fields_.showSides);
  oil_->setVisible(fields_.showSides);
  update();
}

void ArcTach::resizeEvent(QResizeEvent*) { placeLamps(); }

void ArcTach::placeLamps() {
  // move takes the top-left corner, so half the frame comes off each centre. In a band 1000 wide
  // the lamps' centres lie at 500 - 215 = 285 and 500 + 215 = 715.
  const QSizeF half = QSizeF(Lamp::frame) / 2;
  const double middle = width() / 2.0;
  cel_->move(QPointF(middle - sideLamp - half.width(), readoutLine - half.height()).toPoint());
  oil_->move(QPointF(middle + sideLamp - half.width(), readoutLine - half.height()).toPoint());
}

void ArcTach::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, width(), fields_);
}

void ArcTach::paint(QPainter& painter, double width, const Fields& fields) {
  const ArcGeometry g = ArcGeometry::of(width, fields.rpm);
  // Paired with the restore at the end, so a caller's painter gets back its pen, brush and render
  // hints.
  painter.save();
  painter.fillRect(QRectF(0, 0, width, bandHeight), toQColor(Theme::bg));
  painter.setRenderHint(QPainter::Antialiasing);
  paintSegments(painter, g);

  const QFont labelFont = systemFont(labelPixels, true);
  for (const ArcGeometry::Label& label : g.labels) {
    drawTextCentred(painter, toPoint(label.centre), QString::fromStdString(label.text), labelFont, Theme::dim);
  }

  const QFont titleFont = systemFont(titlePixels, true);
  drawTextAt(painter, titleAt, QStringLiteral("ENGINE SPEED   /   RPM"), titleFont, Theme::cyan);
  drawTextAt(painter, subtitleAt, QString::fromStdString(g.subtitle), titleFont, Theme::dim);
  const double cx = g.centre.x;
  drawTextCentred(painter, {cx, readoutLine}, QString::fromStdString(g.readout), monospacedFont(readoutPixels, QFont::Bold),
              Theme::cyan);
  if (fields.showSides) {
    const QFont valueFont = monospacedFont(sideValuePixels, QFont::Bold);
    drawTextCentred(painter, {cx - sideReadout, sideLabelLine}, QStringLiteral("GEAR"), titleFont, Theme::dim);
    drawTextCentred(painter, {cx - sideReadout, sideValueLine}, QString::fromStdString(fields.gear), valueFont,
                    Theme::text);
    drawTextCentred(painter, {cx + sideReadout, sideLabelLine}, QStringLiteral("SI-DRIVE"), titleFont, Theme::dim);
    drawTextCentred(painter, {cx + sideReadout, sideValueLine}, QString::fromStdString(fields.mode), valueFont,
                    Theme::text);
  }
  painter.restore();
}

}  // namespace vantrel

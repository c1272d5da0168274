/*
 * Paints a round gauge from a set of fields, with all geometry worked out afresh on each call. One
 * layout step splits the frame into a caption row, a dial and a min/max line, and both painting
 * and the area queries go through it, so they agree on where things stand. The dial itself is then
 * drawn as a faint track, a value arc over it, the end labels, and a block of value and units.
 */
#include "views/boards/DialTileView.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "model/DialGeometry.h"
#include "views/boards/TileParts.h"
#include "views/widgets/FitText.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextPainting.h"

namespace vantrel {

namespace {

constexpr double belowMinMax = 6;
constexpr double unitsPixels = 12;

// The dial's area in `frame` and the caption row above it.
struct DialLayout {
  TileParts::CaptionRow caption;
  QRectF dial;
  QRectF minMax;

  static DialLayout of(const QRectF& frame, const DialTileView::Fields& f, const TileLook& look) {
    DialLayout layout;
    layout.caption = TileParts::CaptionRow::layOut(frame, f.s, look);
    const double left = frame.left() + TileParts::sideInset;
    // Clamped so that a frame narrower than its two insets gives an empty width and not a negative
    // one.
    const double width = std::max(frame.width() - 2 * TileParts::sideInset, 0.0);
    const double lineHeight = TileParts::MinMaxLine{f.s, look}.height();
    const double lineTop = frame.bottom() - belowMinMax - lineHeight;
    layout.minMax = QRectF(left, lineTop, width, lineHeight);
    layout.dial = QRectF(left, layout.caption.bottom, width, std::max(lineTop - layout.caption.bottom, 0.0));
    return layout;
  }
};

// An arc about the dial's centre, `from` and `sweep` in the dial's clockwise degrees. Qt's angles
// turn counter-clockwise, so both change sign.
void strokeArc(QPainter& painter, const QPointF& centre, double radius, double from, double sweep, QPen pen) {
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path;
  // Without this move the path would start at the origin and arcTo would draw a straight line from
  // there to the arc. As an example of the signs, `from` 90 and `sweep` 30 become -90 and -30: the
  // arc starts at the bottom and runs clockwise to the left.
  path.arcMoveTo(box, -from);
  path.arcTo(box, -from, -sweep);
  painter.drawPath(path);
}

void paintDial(QPainter& painter, const QRectF& area, const DialTileView::Fields& f, const TileLook& look) {
  const DialGeometry g = DialGeometry::of(f.s, f.big, area.width(), area.height());
  const QPointF centre = area.topLeft() + QPointF(g.centre.x, g.centre.y);
  // The geometry's points count from the area's own corner; this shifts them into painter
  // coordinates.
  const auto at = [&area](DialGeometry::Point p) { return area.topLeft() + QPointF(p.x, p.y); };

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(look.trackOpacity);
  strokeArc(painter, centre, g.radius, DialGeometry::startAngle, DialGeometry::trackSweep,
            QPen(toQColor(look.track), g.thickness));
  // Opacity is painter state, so it is set back before the value arc, which would otherwise be as
  // faint as the track.
  painter.setOpacity(1);
  if (g.fraction > 0) {
    strokeArc(painter, centre, g.radius, DialGeometry::startAngle, g.valueSweep(),
              QPen(toQColor(look.gaugeColor), g.thickness));
  }
  painter.restore();

  if (g.labelled) {
    const QFont font = systemFont(look.minMaxPixels, false);
    drawTextCentred(painter, at(g.lowLabelCentre), QString::fromStdString(g.lowLabel), font, look.dialLabel);
    drawTextCentred(painter, at(g.highLabelCentre), QString::fromStdString(g.highLabel), font, look.dialLabel);
  }

  // The value block: the value over its units, centred on the block's centre.
  const FittedText value = fitText(QString::fromStdString(f.s.value), look.valuePixels, true, g.valueWidth,
                                   DialTileView::valueSmallestScale);
  // Uses the size fitText settled on, not look.valuePixels, so the height measured below belongs
  // to the text as drawn.
  const QFont valueFont = systemFont(value.pixels, true);
  const QFont unitsFont = systemFont(unitsPixels, false);
  const double valueHeight = QFontMetricsF(valueFont).height();
  const double unitsHeight = look.showUnits ? QFontMetricsF(unitsFont).height() : 0;
  const QPointF blockCentre = at(g.valueCentre);
  // Value and units are centred as one block. With heights 40 and 14 around y 100, the block
  // starts at 73, the value is centred at 93 and the units at 120. When units are off their height
  // is 0 and the value alone sits on the centre.
  const double top = blockCentre.y() - (valueHeight + unitsHeight) / 2;
  drawTextCentred(painter, {blockCentre.x(), top + valueHeight / 2}, value.text, valueFont, look.value);
  if (look.showUnits) {
    // Units keep their font size and lose their end when too wide, unlike the value, which shrinks
    // first.
    const QString units = QFontMetricsF(unitsFont).elidedText(QString::fromStdString(f.s.units), Qt::ElideRight,
                                                              g.valueWidth);
    drawTextCentred(painter, {blockCentre.x(), top + valueHeight + unitsHeight / 2}, units, unitsFont, look.units);
  }
}

}  // namespace

DialTileView::DialTileView(Fields fields, QWidget* parent) : TileWidget(std::move(fields), parent) {}

TileLook DialTileView::lookOf(const Fields& f) { return TileLook::of(f.s, f.big, false, f.hover, f.flashOn); }

QRectF DialTileView::dialArea() const { return DialLayout::of(rect(), fields(), look()).dial; }

QRectF DialTileView::noteTagRect() const { return DialLayout::of(rect(), fields(), look()).caption.noteTag; }

void DialTileView::paint(QPainter& painter, const QRectF& frame, const Fields& f) {
  const TileLook look = lookOf(f);
  const DialLayout layout = DialLayout::of(frame, f, look);
  painter.save();
  // Intersecting keeps whatever clip the caller has already set on the painter.
  painter.setClipRect(frame, Qt::IntersectClip);
  TileParts::paintFrame(painter, frame, look);
  layout.caption.paint(painter, f.s, look);
  paintDial(painter, layout.dial, f, look);
  TileParts::MinMaxLine{f.s, look}.paint(painter, layout.minMax);
  painter.restore();
}

}  // namespace vantrel

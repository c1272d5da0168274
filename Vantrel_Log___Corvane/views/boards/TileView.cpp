/*
 * Lays out and paints one gauge tile from its fields. The look is derived first; then the caption
 * row and value row are stacked from the top, each starting from the bottom of the one before,
 * while the min/max line and segment bar are placed from the bottom edge up. `paint` is static and
 * takes all it needs as arguments, so the same code can draw outside the widget. The tooltip area
 * is found by running the caption layout again.
 */
#include "views/boards/TileView.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "model/GaugeFraction.h"
#include "views/boards/TileParts.h"
#include "views/widgets/FitText.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double bigValueGap = 4;  // between the caption row and the value row
constexpr double smallValueGap = 2;
constexpr double unitsGap = 5;
constexpr double unitsPixels = 12;
constexpr double barHeight = 4;
constexpr double aboveBar = 8;
constexpr double belowBar = 11;
// Space below the min/max line when there is no bar beneath it.
constexpr double withoutBar = 6;

// The value row: the value, shrunk or cut to fit, and the units beside it on the same baseline;
// the units give up their room before the value does.
struct ValueRow {
  FittedText value;
  QString units;
  double baseline = 0;
  double unitsLeft = 0;

  static ValueRow layOut(const TileView::Fields& f, const TileLook& look, double left, double width, double top) {
    ValueRow row;
    const QString value = QString::fromStdString(f.s.value);
    const QFontMetricsF unitsMetrics(systemFont(unitsPixels, false));
    const double natural = QFontMetricsF(systemFont(look.valuePixels, true)).horizontalAdvance(value);
    // At full size the value keeps its natural width and the units get the rest: in a width of
    // 120, a value 80 wide leaves them 35, and one 117 wide leaves -2, so they are dropped.
    if (natural <= width) {
      row.value = {value, look.valuePixels};
      if (look.showUnits) {
        const double room = width - natural - unitsGap;
        row.units = room > 0 ? unitsMetrics.elidedText(QString::fromStdString(f.s.units), Qt::ElideRight, room) : QString();
      }
      row.unitsLeft = left + natural + unitsGap;
    } else {
      // The units stay empty here, since the value already needs the whole width.
      row.value = fitText(value, look.valuePixels, true, width, TileView::valueSmallestScale);
    }
    // Taken from the fitted size, not the look's, so a shrunk value keeps its top at `top` and its
    // baseline moves up.
    row.baseline = top + QFontMetricsF(systemFont(row.value.pixels, true)).ascent();
    return row;
  }
};

}  // namespace

TileView::TileView(Fields fields, QWidget* parent) : TileWidget(std::move(fields), parent) {}

TileLook TileView::lookOf(const Fields& f) { return TileLook::of(f.s, f.big, f.bar, f.hover, f.flashOn); }

void TileView::paint(QPainter& painter, const QRectF& frame, const Fields& f) {
  const TileLook look = lookOf(f);
  // The painter belongs to the caller, so the clip, fonts and pens set here are undone at the end.
  // The clip is intersected so that it cannot widen one the caller has already set.
  painter.save();
  painter.setClipRect(frame, Qt::IntersectClip);
  TileParts::paintFrame(painter, frame, look);

  const TileParts::CaptionRow caption = TileParts::CaptionRow::layOut(frame, f.s, look);
  caption.paint(painter, f.s, look);

  const double left = frame.left() + TileParts::sideInset;
  // A frame narrower than the two insets would give a negative width: 20 - 24 = -4 becomes 0.
  const double width = std::max(frame.width() - 2 * TileParts::sideInset, 0.0);
  const ValueRow value =
      ValueRow::layOut(f, look, left, width, caption.bottom + (f.big ? bigValueGap : smallValueGap));
  painter.setFont(systemFont(value.value.pixels, true));
  painter.setPen(toQColor(look.value));
  painter.drawText(QPointF(left, value.baseline), value.value.text);
  if (!value.units.isEmpty()) {
    painter.setFont(systemFont(unitsPixels, false));
    painter.setPen(toQColor(look.units));
    painter.drawText(QPointF(value.unitsLeft, value.baseline), value.units);
  }

  // The min/max line and the bar stand at the bottom.
  const double barTop = frame.bottom() - belowBar - barHeight;
  // With the frame's bottom at 100, the bar starts at 85 and the line ends at 77; without a bar
  // the line ends at 94.
  const double lineBottom = f.bar ? barTop - aboveBar : frame.bottom() - withoutBar;
  const TileParts::MinMaxLine minMax{f.s, look};
  const double lineHeight = minMax.height();
  minMax.paint(painter, QRectF(left, lineBottom - lineHeight, width, lineHeight));
  if (f.bar) {
    const double fraction = gaugeFraction(f.s);
    TileParts::paintSegmentBar(painter, QRectF(left, barTop, width, barHeight),
                               SegmentBar{.fraction = fraction, .color = look.gaugeColor});
  }
  painter.restore();
}

// Uses `rect()` and the current fields, as the widget's own painting does, so the tooltip area
// matches the painted tag.
QRectF TileView::noteTagRect() const { return TileParts::CaptionRow::layOut(rect(), fields().s, look()).noteTag; }

}  // namespace vantrel

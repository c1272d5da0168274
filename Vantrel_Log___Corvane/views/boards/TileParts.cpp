/*
 * Measures and paints the pieces a gauge tile is built from, with the same system font metrics
 * used for sizing and for drawing, so boxes fit their text. The caption row works in two steps:
 * `layOut` turns a frame, state and look into rectangles and cut text, and `paint` then draws from
 * that result. The tooltip answer takes the note tag's rectangle from the same layout. Nothing is
 * kept between calls, but the helpers leave their font, pen and brush set on the painter, so code
 * drawing afterwards sets its own.
 */
#include "views/boards/TileParts.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

#include "views/widgets/PanelFrame.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel::TileParts {

namespace {

constexpr double tagPixels = 28.0 / 3.0;
constexpr double tagSidePadding = 4;
constexpr double tagEndPadding = 1;
constexpr double tagLift = 1;  // tags stand this much above the row they are in
constexpr double tagGap = 4;
constexpr double captionToTags = 4;  // the least room between the caption and the tags
constexpr double minMaxGap = 4;

const QString peakText = QStringLiteral("PEAK");

// Must use the same font as `drawTagText`, or the text would no longer fit the box. A text 30 wide
// and 11 high gives a tag of 38 by 13.
QSizeF tagSize(const QString& text) {
  const QFontMetricsF metrics(systemFont(tagPixels, true));
  return {metrics.horizontalAdvance(text) + 2 * tagSidePadding, metrics.height() + 2 * tagEndPadding};
}

void drawTagText(QPainter& painter, const QRectF& box, const QString& text, Color color) {
  painter.setFont(systemFont(tagPixels, true));
  painter.setPen(toQColor(color));
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Draws `text` with its top at `top`, starting at `left`.
void drawTextAt(QPainter& painter, double left, double top, const QString& text, const QFont& font, Color color) {
  painter.setFont(font);
  painter.setPen(toQColor(color));
  // drawText places a point on the baseline, so the font's ascent is added to turn the wanted top
  // into one.
  painter.drawText(QPointF(left, top + QFontMetricsF(font).ascent()), text);
}

}  // namespace

const QString NoteTag::tooltip = QString::fromUtf8(
    "This address comes from RomRaider's list, which files it by ECU id only. "
    "DIAG \xE2\x96\xB8 CAR: FIND FROM A ROM IMAGE\xE2\x80\xA6 checks it against the car's stock ROM.");

double lineHeight(double pixels, bool bold) { return QFontMetricsF(systemFont(pixels, bold)).height(); }

QSizeF PeakTag::size() const { return tagSize(peakText); }

void PeakTag::paint(QPainter& painter, const QRectF& box) const {
  painter.fillRect(box, toQColor(flash ? TileLook::white : Theme::bad));
  drawTagText(painter, box, peakText, flash ? Theme::bad : TileLook::white);
}

QSizeF NoteTag::size() const { return tagSize(text); }

void NoteTag::paint(QPainter& painter, const QRectF& box) const {
  QPen outline(toQColor(Theme::dim), 1);
  // Qt's default join is bevelled, which would clip the outline's corners.
  outline.setJoinStyle(Qt::MiterJoin);
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  // A pen 1 wide is centred on its path, so the half-unit inset keeps the stroke inside the box:
  // for a box from 0 to 40 the path runs from 0.5 to 39.5 and the stroke covers 0 to 40.
  painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
  drawTagText(painter, box, text, Theme::dim);
}

// The 0 lets a caller build the line's rectangle without asking first whether it is shown; the
// font must match the one in `paint`.
double MinMaxLine::height() const { return look.showMinMax ? lineHeight(look.minMaxPixels, false) : 0; }

void MinMaxLine::paint(QPainter& painter, const QRectF& line) const {
  if (!look.showMinMax) return;
  const QFont font = systemFont(look.minMaxPixels, false);
  const QFontMetricsF metrics(font);
  const QString minLabel = QStringLiteral("min");
  const QString maxLabel = QStringLiteral("max");
  QString minText = QString::fromStdString(s.min);
  QString maxText = QString::fromStdString(s.max);

  // On a narrow tile the numbers share what the labels and gaps leave, each keeping its natural
  // width when the other needs less than half, and are cut to their share. Each text is measured
  // once: measuring shapes the text anew.
  const double minLabelWidth = metrics.horizontalAdvance(minLabel);
  const double maxLabelWidth = metrics.horizontalAdvance(maxLabel);
  // The three gaps are the one after "min", the one between the two halves and the one after
  // "max". On a very narrow tile this goes negative, which the clamps below turn into empty
  // shares.
  const double room = line.width() - minLabelWidth - maxLabelWidth - 3 * minMaxGap;
  const double minNatural = metrics.horizontalAdvance(minText);
  double maxWidth = metrics.horizontalAdvance(maxText);
  if (minNatural + maxWidth > room) {
    // With room 100, naturals of 30 and 90 give max(10, 50) = 50, clamped to 30, so the highest
    // value gets 70. Naturals of 80 and 40 give max(60, 50) = 60 and leave 40; two of 80 get 50
    // each.
    const double minShare = std::clamp(std::max(room - maxWidth, room / 2), 0.0, minNatural);
    minText = metrics.elidedText(minText, Qt::ElideRight, minShare);
    maxText = metrics.elidedText(maxText, Qt::ElideRight, std::max(room - minShare, 0.0));
    // Measured again because the cut text can be narrower than its share, and the right-hand half
    // is placed by this width.
    maxWidth = metrics.horizontalAdvance(maxText);
  }

  const double top = line.center().y() - metrics.height() / 2;
  double x = line.left();
  drawTextAt(painter, x, top, minLabel, font, look.minMaxLabel);
  x += minLabelWidth + minMaxGap;
  drawTextAt(painter, x, top, minText, font, look.minMaxNumber);

  // The right half is placed from the edge inwards, so the highest value ends at the line's right
  // edge and its label stands before it.
  x = line.right() - maxWidth;
  drawTextAt(painter, x, top, maxText, font, look.minMaxNumber);
  x -= minMaxGap + maxLabelWidth;
  drawTextAt(painter, x, top, maxLabel, font, look.minMaxLabel);
}

// Works inwards from both sides: the tags take their room at the right first, and the caption is
// cut to what remains. In a frame from 0 to 200, `right` starts at 188; a peak tag 40 wide takes
// 148 to 188, and a note tag 30 wide then takes 114 to 144, leaving the caption 12 to 110.
CaptionRow CaptionRow::layOut(const QRectF& frame, const TileState& s, const TileLook& look) {
  CaptionRow row;
  const double top = frame.top() + captionTop;
  const double left = frame.left() + sideInset;
  double right = frame.right() - sideInset;
  double tagsBottom = top;

  // The tags are placed from the right edge leftwards: the peak tag last in the row.
  const auto placeTag = [&](QSizeF size) {
    const QRectF box(right - size.width(), top - tagLift, size.width(), size.height());
    right = box.left() - tagGap;
    tagsBottom = std::max(tagsBottom, box.bottom());
    return box;
  };
  if (look.showPeakTag) row.peakTag = placeTag(PeakTag{look.flash}.size());
  // Relies on `showNoteTag` being set only when the state holds a tag, as `s.tag` is read here
  // without a check.
  if (look.showNoteTag) row.noteTag = placeTag(NoteTag{QString::fromStdString(*s.tag)}.size());
  // `placeTag` has already left `tagGap` beside the last tag; this swaps it for `captionToTags`.
  // While both are 4 the change is 0.
  if (look.showPeakTag || look.showNoteTag) right += tagGap - captionToTags;

  const QFont font = systemFont(look.captionPixels, true);
  const QFontMetricsF metrics(font);
  const double width = std::max(right - left, 0.0);
  row.caption = QRectF(left, top, width, metrics.height());
  row.captionText = metrics.elidedText(QString::fromStdString(s.caption).toUpper(), Qt::ElideRight, width);
  // A tag can reach lower than the caption when the caption font is small, so what stands below
  // the row must clear the lower of the two.
  row.bottom = std::max(row.caption.bottom(), tagsBottom);
  return row;
}

// Needs the state and look that were given to `layOut`: the rectangles were sized for that tag
// text and that caption font. An empty rectangle is the sign that a tag is not shown.
void CaptionRow::paint(QPainter& painter, const TileState& s, const TileLook& look) const {
  drawTextAt(painter, caption.left(), caption.top(), captionText, systemFont(look.captionPixels, true), look.caption);
  if (!noteTag.isEmpty()) NoteTag{QString::fromStdString(s.tag.value_or(""))}.paint(painter, noteTag);
  if (!peakTag.isEmpty()) PeakTag{look.flash}.paint(painter, peakTag);
}

void paintFrame(QPainter& painter, const QRectF& frame, const TileLook& look) {
  PanelFrame{look.background, look.border, look.borderWidth, look.strip, look.stripWidth}.paint(painter, frame);
}

void paintSegmentBar(QPainter& painter, const QRectF& box, const SegmentBar& bar) {
  // Segments 0 to `lit` - 1 take the bar's colour and the rest the line colour, so with 6 lit,
  // segments 0 to 5 are coloured.
  const int lit = bar.lit();
  const double width = SegmentBar::segmentWidth(box.width());
  for (int i = 0; i < SegmentBar::segments; ++i) {
    const QRectF segment(box.left() + SegmentBar::segmentLeft(i, box.width()), box.top(), width, box.height());
    painter.fillRect(segment, toQColor(i < lit ? bar.color : Theme::line));
  }
}

// `noteTag` must be in the widget's own coordinates, as `event.pos()` is; the global position
// serves only to place the tooltip on the screen.
void answerTooltip(QWidget& widget, const QHelpEvent& event, const QRectF& noteTag) {
  if (!noteTag.isEmpty() && noteTag.contains(event.pos())) {
    // Given the tag's rectangle, Qt takes the tooltip away once the pointer leaves it. It is
    // rounded outwards to whole pixels so that it covers the whole tag.
    QToolTip::showText(event.globalPos(), NoteTag::tooltip, &widget, noteTag.toAlignedRect());
  } else {
    QToolTip::hideText();
  }
}

}  // namespace vantrel::TileParts

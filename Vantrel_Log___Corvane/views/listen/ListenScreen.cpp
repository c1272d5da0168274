/*
 * Lays out and paints one snapshot of the screen. layout() works from a size and a snapshot alone:
 * it measures the wrapped lines of text first, then gives the cards the height they leave. paint()
 * calls it with the same arguments and draws each part into its box, so a line must be measured
 * and drawn in the same font. The widget adds little: it keeps the current snapshot, and
 * paintEvent() hands that to the static paint(), which can serve another painter just as well.
 */
#include "views/listen/ListenScreen.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include "views/header/ArcTach.h"
#include "views/widgets/FitText.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TabularDigits.h"
#include "views/widgets/TextPainting.h"
#include "views/widgets/WrappedText.h"

namespace vantrel {

namespace {

constexpr double dividerHeight = 1;
constexpr double borderWidth = 1;

QFont headerFont() { return systemFont(ListenScreen::headerPixels, true); }
QFont lineFont() { return systemFont(ListenScreen::linePixels); }
QFont recordingFont() { return systemFont(ListenScreen::recordingPixels, true); }

QString qText(const std::string& text) { return QString::fromStdString(text); }

// The height of `text` wrapped into `width`.
double wrappedHeight(const std::string& text, const QFont& font, double width) {
  // The line count times the font's height: two lines in a font 16 high take 32.
  return WrappedText::lineCount(qText(text), font, width) * QFontMetricsF(font).height();
}

void drawLine(QPainter& painter, const ListenSnapshot::Line& line, const QFont& font, const QRectF& box) {
  painter.setPen(toQColor(line.color));
  WrappedText::draw(painter, qText(line.text), font, box);
}

// A card's caption at its top, then the value and its units on one baseline, the value as large
// as fits beside the units.
void paintCard(QPainter& painter, const QRectF& frame, const ListenSnapshot::Card& card) {
  painter.fillRect(frame, toQColor(Theme::panel));
  painter.setPen(QPen(toQColor(Theme::line), borderWidth));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so the frame moves in by half the border to keep the whole
  // stroke inside: a card from 0 to 100 is stroked along 0.5 to 99.5.
  painter.drawRect(frame.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));

  painter.save();
  // What does not fit a very small card is cut at its edge instead of running over its neighbours.
  // The clip narrows one the painter already has, and restore() lifts it for the next card.
  painter.setClipRect(frame, Qt::IntersectClip);
  const QRectF inner = frame.adjusted(ListenScreen::cardPadding, ListenScreen::cardPadding, -ListenScreen::cardPadding,
                                      -ListenScreen::cardPadding);
  const QFont captionFont = systemFont(ListenScreen::captionPixels, true);
  drawTextAt(painter, inner.topLeft(), qText(card.caption), captionFont, Theme::dim);

  const QFont unitsFont = systemFont(ListenScreen::unitsPixels, true);
  const QString units = qText(card.units);
  const QFontMetricsF unitsMetrics(unitsFont);
  const QString value = qText(card.value);
  // In a card 300 wide the padding leaves 264; units 40 wide and the gap of 10 then leave 214 for
  // the value. In a very narrow card this can fall below zero.
  const double valueRoom = inner.width() - ListenScreen::unitsGap - unitsMetrics.horizontalAdvance(units);
  // The callback measures with the same digit widths and bold font that draw the value below, so
  // the size chosen matches what is painted.
  const double valueSize = fittedPixels(ListenScreen::valuePixels, valueRoom, ListenScreen::valueSmallestScale,
                                        [&](double size) { return TabularDigits::advance(value, systemFont(size, true)); });
  const QFont valueFont = systemFont(valueSize, true);
  const QFontMetricsF valueMetrics(valueFont);

  const double rowTop = inner.top() + QFontMetricsF(captionFont).height() + ListenScreen::captionGap;
  // The larger ascent sets the shared baseline, so neither the value nor the units reach up into
  // the gap under the caption.
  const double baseline = rowTop + std::max(valueMetrics.ascent(), unitsMetrics.ascent());
  painter.setPen(toQColor(card.valueColor));
  TabularDigits::draw(painter, {inner.left(), baseline}, value, valueFont);
  const double unitsLeft = inner.left() + TabularDigits::advance(value, valueFont) + ListenScreen::unitsGap;
  painter.setPen(toQColor(Theme::dim));
  painter.setFont(unitsFont);
  painter.drawText(QPointF(unitsLeft, baseline), units);
  painter.restore();
}

}  // namespace

ListenScreen::ListenScreen(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the widget before a paint, so paint() must keep filling the whole size with
  // the background first, or old pixels would stay in view.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
}

void ListenScreen::setSnapshot(ListenSnapshot snapshot) {
  if (snapshot == s_) return;
  s_ = std::move(snapshot);
  update();
}

ListenScreen::Layout ListenScreen::layout(QSizeF size, const ListenSnapshot& s) {
  Layout l;
  l.tach = QRectF(0, 0, size.width(), ArcTach::bandHeight);
  const double left = padding;
  const double width = std::max(0.0, size.width() - 2 * padding);
  const double top = l.tach.bottom() + dividerHeight + padding;
  const double bottom = size.height() - padding;

  const double headerHeight = wrappedHeight(s.header().text, headerFont(), width);
  const double widebandHeight = wrappedHeight(s.widebandLine().text, lineFont(), width);
  const double statusHeight = wrappedHeight(s.statusLine().text, lineFont(), width);
  const std::optional<ListenSnapshot::Line> recording = s.recordingLine();
  const double recordingHeight = recording ? wrappedHeight(recording->text, recordingFont(), width) : 0;
  // Header, cards, wideband and status have three gaps between them; the recording line brings a
  // fourth.
  const int gaps = recording ? 4 : 3;
  // The cards take what the lines leave.
  const double cardsHeight =
      std::max(0.0, bottom - top - headerHeight - widebandHeight - statusHeight - recordingHeight - gaps * spacing);

  double y = top;
  // Gives the box at the present height and moves y past it and one gap, so the calls below must
  // run from top to bottom.
  const auto next = [&](double height) {
    const QRectF box(left, y, width, height);
    y += height + spacing;
    return box;
  };
  l.header = next(headerHeight);
  // For a width of 636 the two gaps take 36, so the cards are 200 wide and start 0, 218 and 436
  // from the left.
  const double cardWidth = std::max(0.0, (width - 2 * spacing) / 3);
  for (std::size_t i = 0; i < l.cards.size(); ++i) {
    l.cards[i] = QRectF(left + static_cast<double>(i) * (cardWidth + spacing), y, cardWidth, cardsHeight);
  }
  // The box is not needed, as the three cards share this row; the call moves y below them.
  next(cardsHeight);
  l.wideband = next(widebandHeight);
  l.status = next(statusHeight);
  if (recording) l.recording = next(recordingHeight);
  return l;
}

void ListenScreen::paint(QPainter& painter, QSizeF size, const ListenSnapshot& s) {
  const Layout l = layout(size, s);
  painter.fillRect(QRectF(QPointF(0, 0), size), toQColor(Theme::bg));
  // An engine speed that is absent goes to the tachometer as no value, not as zero.
  ArcTach::paint(painter, size.width(), {.rpm = s.rpm ? std::optional(static_cast<double>(*s.rpm)) : std::nullopt,
                                         .showSides = false});
  painter.fillRect(QRectF(0, l.tach.bottom(), size.width(), dividerHeight), toQColor(Theme::line));

  drawLine(painter, s.header(), headerFont(), l.header);
  const std::array<ListenSnapshot::Card, 3> cards = s.cards();
  for (std::size_t i = 0; i < cards.size(); ++i) paintCard(painter, l.cards[i], cards[i]);
  drawLine(painter, s.widebandLine(), lineFont(), l.wideband);
  drawLine(painter, s.statusLine(), lineFont(), l.status);
  // layout() sets this box just when the same snapshot has a recording line, so the line can be
  // dereferenced here.
  if (l.recording) drawLine(painter, *s.recordingLine(), recordingFont(), *l.recording);
}

void ListenScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, size(), s_);
}

void ListenScreen::resizeEvent(QResizeEvent* event) { emit resized(event->size()); }

}  // namespace vantrel

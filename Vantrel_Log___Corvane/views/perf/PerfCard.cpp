/*
 * Paints one performance figure as a framed card and repaints it only when its contents change.
 * setCard compares the new card with the held one and schedules a paint; paintEvent then draws
 * everything afresh from card_. The caption and value are stacked down from the top edge, while
 * the line for the best hangs from the bottom edge.
 */
#include "views/perf/PerfCard.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/widgets/PanelFrame.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextPainting.h"

namespace vantrel {

namespace {

constexpr double inset = 12;
constexpr double captionPixels = 34.0 / 3.0;
constexpr double captionToValue = 8;
constexpr double valuePixels = 36;
constexpr double valueToUnits = 4;
constexpr double smallPixels = 12;
constexpr double accentWidth = 28;

}  // namespace

PerfCard::PerfCard(Card card, QWidget* parent) : QWidget(parent), card_(std::move(card)) {
  // Qt then skips erasing the background, so paintEvent has to cover the whole rectangle itself;
  // the frame is painted first, over rect().
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PerfCard::setCard(Card card) {
  if (card == card_) return;
  card_ = std::move(card);
  update();
}

void PerfCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool best = card_.isBest;
  PanelFrame{.fill = Theme::panel,
             .border = best ? Theme::cyan : Theme::line,
             .borderWidth = best ? 2.0 : 1.0,
             .accent = best ? Theme::cyan : Theme::dim,
             .accentWidth = accentWidth}
      .paint(painter, rect());

  const double room = width() - 2 * inset;
  const QFont captionFont = systemFont(captionPixels, true);
  const QFontMetricsF captionMetrics(captionFont);
  const QString caption = captionMetrics.elidedText(card_.caption.toUpper(), Qt::ElideRight, room);
  drawTextAt(painter, {inset, inset}, caption, captionFont, best ? Theme::cyan : Theme::dim);

  // The value and its units stand on one baseline.
  const QFont valueFont = monospacedFont(valuePixels, QFont::Bold);
  const QFont smallFont = systemFont(smallPixels);
  const QFontMetricsF valueMetrics(valueFont);
  // drawText at a point takes the baseline, not the top, hence the ascent; value and units share
  // this y although their fonts differ in size.
  const double baseline = inset + captionMetrics.height() + captionToValue + valueMetrics.ascent();
  painter.setFont(valueFont);
  // A lone dash stands for no value and is dimmed like the units.
  painter.setPen(toQColor(card_.last == QStringLiteral("-") ? Theme::dim : Theme::text));
  painter.drawText(QPointF(inset, baseline), card_.last);
  painter.setFont(smallFont);
  painter.setPen(toQColor(Theme::dim));
  painter.drawText(QPointF(inset + valueMetrics.horizontalAdvance(card_.last) + valueToUnits, baseline), card_.units);

  const QString bestLine = "best  " + card_.best + " " + card_.units;
  drawTextAt(painter, {inset, height() - inset - QFontMetricsF(smallFont).height()}, bestLine, smallFont, Theme::dim);
}

}  // namespace vantrel

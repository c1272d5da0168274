/*
 * Draws one clickable chip for each entry of a replay's flag key and ties it to the shared
 * ReplayFlags filter. setKey() builds the chips from the entries, a click toggles the kind in the
 * filter, and the filter's change notice returns through refresh() to repaint the chips. Whether a
 * kind is hidden is asked of the filter at each paint and kept nowhere here.
 */
#include "views/replay/FlagKeyView.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "model/ReplayFlags.h"
#include "views/replay/DangerKindColor.h"
#include "views/widgets/FlowLayout.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double swatchSize = 11;
constexpr double swatchCorner = 2;
constexpr double swatchStroke = 1.5;
constexpr double partSpacing = 5;
constexpr double textPixels = 12;

QFont chipFont() { return systemFont(textPixels, true); }

QString kindLabel(DangerKind kind) { return QString::fromUtf8(DangerKinds::label(kind)); }

/// A heavy tick that fills most of the swatch.
void drawTick(QPainter& painter, const QRectF& swatch) {
  // The points are offsets within a swatch 11 wide and do not scale with swatchSize, so a new size
  // needs new points.
  QPainterPath tick;
  tick.moveTo(swatch.left() + 2.9, swatch.top() + 5.7);
  tick.lineTo(swatch.left() + 4.7, swatch.top() + 7.6);
  tick.lineTo(swatch.left() + 8.2, swatch.top() + 3.5);
  QPen pen(toQColor(Theme::bg), 1.8);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
}

}  // namespace

FlagKeyView::Chip::Chip(ReplaySource::KeyEntry entry, ReplayFlags& flags, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), flags_(flags) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The click changes only the filter. The chip's look follows when FlagKeyView passes
  // ReplayFlags::changed on to refresh().
  connect(this, &QAbstractButton::clicked, this, [this] { flags_.toggle(entry_.kind); });
  refresh();
}

bool FlagKeyView::Chip::shown() const { return !flags_.isHidden(entry_.kind); }

QString FlagKeyView::Chip::standingText() const {
  switch (entry_.standing.is) {
    case ReplaySource::Standing::Case::noData:
      return QStringLiteral("no data");
    case ReplaySource::Standing::Case::noColumn:
      return QStringLiteral("no column");
    case ReplaySource::Standing::Case::flags:
      break;
  }
  return QString::number(entry_.standing.count);
}

QString FlagKeyView::Chip::help() const {
  const QString label = kindLabel(entry_.kind);
  return shown() ? QStringLiteral("Hide the ") + label + QStringLiteral(" flags from the track, the hover and the flag jumps")
                 : QStringLiteral("Show the ") + label + QStringLiteral(" flags again");
}

void FlagKeyView::Chip::refresh() {
  setToolTip(help());
  update();
}

QSize FlagKeyView::Chip::sizeHint() const {
  const QFontMetricsF metrics(chipFont());
  // Must add up the same parts as paintEvent() lays out, or the standing is cut off. With a label
  // 40.3 wide and a standing 7.2 wide, 11 + 5 + 40.3 + 5 + 7.2 = 68.5, rounded up to 69.
  const double width = swatchSize + partSpacing + metrics.horizontalAdvance(kindLabel(entry_.kind)) + partSpacing +
                       metrics.horizontalAdvance(standingText());
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(metrics.height(), swatchSize)))};
}

void FlagKeyView::Chip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = dangerKindColor(entry_.kind);
  const bool isShown = shown();

  const QRectF swatch(0, (height() - swatchSize) / 2, swatchSize, swatchSize);
  painter.setPen(QPen(colour, swatchStroke));
  painter.setBrush(isShown ? QBrush(colour) : QBrush(Qt::NoBrush));
  painter.drawRoundedRect(swatch, swatchCorner, swatchCorner);
  if (isShown) drawTick(painter, swatch);

  const QFont font = chipFont();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  // Centres the text line: in a chip 16 high, a font 14 high with an ascent of 11 puts the
  // baseline at 1 + 11 = 12.
  const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
  double x = swatchSize + partSpacing;
  const QString label = kindLabel(entry_.kind);
  painter.setPen(toQColor(isShown ? Theme::text : Theme::dim));
  painter.drawText(QPointF(x, baseline), label);
  x += metrics.horizontalAdvance(label) + partSpacing;

  // Depends on the standing alone, so a hidden kind keeps its coloured count, while a zero, "no
  // data" and "no column" are dim.
  const bool fired = entry_.standing.is == ReplaySource::Standing::Case::flags && entry_.standing.count > 0;
  painter.setPen(fired ? colour : toQColor(Theme::dim));
  painter.drawText(QPointF(x, baseline), standingText());
}

FlagKeyView::FlagKeyView(ReplayFlags& flags, QWidget* parent)
    : QWidget(parent), flags_(flags), flow_(new FlowLayout(chipSpacing, rowSpacing, this)) {
  connect(&flags_, &ReplayFlags::changed, this, [this] {
    // The chips are looked up at each notice, so those built by a later setKey() are reached too.
    for (Chip* chip : chips()) chip->refresh();
  });
}

void FlagKeyView::setKey(std::vector<ReplaySource::KeyEntry> key) {
  // ReplayBar::refresh() calls this on each replay change, so equal keys must not rebuild the
  // chips.
  if (key == key_) return;
  key_ = std::move(key);
  // takeAt() hands over the item but not its widget's deletion, so both are deleted here, the
  // widget first because it is reached through the item.
  while (QLayoutItem* item = flow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const ReplaySource::KeyEntry& entry : key_) flow_->addWidget(new Chip(entry, flags_, this));
}

std::vector<FlagKeyView::Chip*> FlagKeyView::chips() const {
  std::vector<Chip*> all;
  // The cast relies on setKey() putting nothing but chips into the layout.
  for (int i = 0; i < flow_->count(); ++i) all.push_back(static_cast<Chip*>(flow_->itemAt(i)->widget()));
  return all;
}

}  // namespace vantrel

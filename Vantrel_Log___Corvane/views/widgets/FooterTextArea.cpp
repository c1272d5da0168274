/*
 * Fits a footer's text to the current width only when it is asked for, then draws it. setText
 * drops the cached fit, and shown() makes a new one when there is none or the width has changed.
 * Painting goes through shown() too, so what a caller reads is what is drawn.
 */
#include "views/widgets/FooterTextArea.h"

#include <QFontMetricsF>
#include <QPainter>

#include "model/FooterLayout.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/WrappedText.h"

namespace vantrel {

FooterTextArea::FooterTextArea(Look look, QWidget* parent) : QWidget(parent), look_(look) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMinimumWidth(0);
}

void FooterTextArea::setText(FooterText text) {
  if (text == text_) return;
  text_ = std::move(text);
  fitted_.reset();
  // However little of it the bar has room for, the pointer can read it whole.
  setToolTip(QString::fromStdString(text_.hover));
  update();
}

QString FooterTextArea::shown() const {
  // Comparing widths here is what makes a resize refit the text; no resize handler clears the
  // cache.
  if (!fitted_ || fittedWidth_ != width()) {
    fitted_ = fit(box().width());
    fittedWidth_ = width();
  }
  return *fitted_;
}

double FooterTextArea::oneLineWidth() const {
  return look_.leadingPadding + QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(text_.text()));
}

void FooterTextArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(toQColor(text_.emphasised ? Theme::bad : Theme::dim));
  WrappedText::draw(painter, shown(), font(), box(), look_.alignment);
}

QFont FooterTextArea::font() const { return systemFont(look_.pixels); }

// Only the left side gives up the padding: a width of 200 with padding 8 leaves 192 for the text.
QRectF FooterTextArea::box() const { return QRectF(rect()).adjusted(look_.leadingPadding, 0, 0, 0); }

QString FooterTextArea::fit(double room) const {
  const QString whole = QString::fromStdString(text_.text());
  // Hints are separated at three spaces, so the text must put exactly that between them for one to
  // be dropped whole.
  if (text_.hints) return WrappedText::wholePieces(whole, QStringLiteral("   "), font(), room, look_.lines);
  const QFontMetricsF metrics(font());
  const auto measure = [&metrics](const QString& line) { return metrics.horizontalAdvance(line); };
  if (const std::optional<QStringList> lines = FooterLayout::lines(text_, room, look_.lines, measure)) {
    return lines->join(QLatin1Char('\n'));
  }
  // Not even the text's shortest form fits: as much of both its ends as does.
  return WrappedText::elidedInMiddle(whole, font(), room, look_.lines);
}

}  // namespace vantrel

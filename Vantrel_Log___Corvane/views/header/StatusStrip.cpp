#include "views/header/StatusStrip.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "model/AppModel.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

Color colorOf(const StatusLine& line) {
  if (line.trouble) return Theme::bad;
  if (line.replay) return Theme::cyan;
  if (line.connecting) return Theme::text;
  return Theme::dim;
}

}  // namespace

StatusStrip::StatusStrip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(bandHeight);
  setMinimumWidth(1);
  // The line reads the connection, the session's status, the replay and the GPS: every change
  // but the wire trace's.
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (AppModel::beyondTrace(aspects)) refresh();
  });
  refresh();
}

void StatusStrip::refresh() {
  StatusLine line = model_.statusLine();
  if (line == line_) return;
  line_ = std::move(line);
  update();
}

QString StatusStrip::shownText() const {
  const QFontMetricsF metrics(systemFont(textPixels));
  // Line breaks would wrap nothing here; they are read as blanks.
  QString text = QString::fromStdString(line_.text);
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return metrics.elidedText(text, Qt::ElideRight, std::max(width() - 2 * inset, 0.0));
}

void StatusStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(Theme::panel));
  const QFont font = systemFont(textPixels);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(toQColor(colorOf(line_)));
  painter.drawText(QPointF(inset, (height() - metrics.height()) / 2 + metrics.ascent()), shownText());
}

}  // namespace vantrel

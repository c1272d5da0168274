#include "views/header/Masthead.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "model/AppModel.h"
#include "views/header/Logo.h"
#include "views/header/PageTabs.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double vehiclePixels = 12;
constexpr int smallestGap = 12;  // between the vehicle line and the tabs
constexpr int rightMargin = 18;

}  // namespace

Masthead::Masthead(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), logo_(new Logo), vehicle_(new QLabel), tabs_(new PageTabs(model)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(bandHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, rightMargin, 0);
  row->setSpacing(0);
  // The logo keeps its 280 × 60 frame, its drawing at the frame's left edge.
  row->addWidget(logo_, 0, Qt::AlignVCenter);
  vehicle_->setFont(systemFont(vehiclePixels, true));
  vehicle_->setTextFormat(Qt::PlainText);
  vehicle_->setMinimumWidth(1);  // narrow windows cut the line rather than the tabs
  row->addWidget(vehicle_, 0, Qt::AlignVCenter);
  row->addSpacing(smallestGap);
  row->addStretch(1);
  row->addWidget(tabs_, 0, Qt::AlignVCenter);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & (AppModel::Aspect::connection | AppModel::Aspect::status)) refresh();
  });
  simulating_ = !model_.simulating();  // so the first refresh sets the line
  refresh();
}

void Masthead::refresh() {
  const bool simulating = model_.simulating();
  if (simulating == simulating_) return;
  simulating_ = simulating;
  vehicle_->setText(simulating ? QStringLiteral("SIMULATOR   /   NO VEHICLE")
                               : QStringLiteral("WRX STI   /   PERFORMANCE LOGGER"));
  setTextColor(*vehicle_, simulating ? Theme::pink : Theme::dim);
}

void Masthead::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(Theme::bg));
  QLinearGradient line(0, 0, width(), 0);
  line.setColorAt(0, toQColor(Theme::cyan));
  line.setColorAt(1, toQColor(Theme::pink));
  painter.fillRect(QRectF(0, height() - lineHeight, width(), lineHeight), line);
}

}  // namespace vantrel

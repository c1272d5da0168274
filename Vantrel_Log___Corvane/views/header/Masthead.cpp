#include "views/header/Masthead.h"

#include <algorithm>

#include <QFontMetrics>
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
    : QWidget(parent), model_(model), logo_(new Logo(this)), vehicle_(new QLabel(this)), tabs_(new PageTabs(model, this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(bandHeight);
  vehicle_->setFont(systemFont(vehiclePixels, true));
  vehicle_->setTextFormat(Qt::PlainText);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & (AppModel::Aspect::connection | AppModel::Aspect::status)) refresh();
    // The tabs have refreshed first: other pages or the menu may need another share of the band.
    if (aspects & AppModel::Aspect::board) layOut();
  });
  simulating_ = !model_.simulating();  // so the first refresh sets the line
  refresh();
}

QSize Masthead::sizeHint() const {
  const int vehicle = QFontMetrics(vehicle_->font()).horizontalAdvance(vehicleText_);
  return {Logo::frame.width() + vehicle + smallestGap + tabs_->sizeHint().width() + rightMargin, bandHeight};
}

QSize Masthead::minimumSizeHint() const {
  return {Logo::discFrame + smallestGap + tabs_->minimumSizeHint().width() + rightMargin, bandHeight};
}

void Masthead::refresh() {
  const bool simulating = model_.simulating();
  if (simulating == simulating_) return;
  simulating_ = simulating;
  vehicleText_ = simulating ? QStringLiteral("SIMULATOR   /   NO VEHICLE") : QStringLiteral("WRX STI   /   PERFORMANCE LOGGER");
  setTextColor(*vehicle_, simulating ? Theme::pink : Theme::dim);
  layOut();
}

void Masthead::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void Masthead::layOut() {
  const int room = width() - rightMargin - smallestGap;
  const int textWidth = QFontMetrics(vehicle_->font()).horizontalAdvance(vehicleText_);
  const int kept = std::min(vehicleFloor, textWidth);
  const int tabsLeast = tabs_->minimumSizeHint().width();
  logo_->setDiscOnly(room - Logo::frame.width() - kept < tabs_->widthAt(PageTabs::Step::floor));
  const int logoWidth = logo_->width();
  const int rest = room - logoWidth;
  // The vehicle line has what the tabs leave with their captions whole at full size, up to its
  // text and down to `kept`; below that only when the tabs could not give way any further.
  const int vehicle = std::min(std::clamp(rest - tabs_->widthAt(PageTabs::Step::wholeCaption), kept, textWidth),
                               std::max(rest - tabsLeast, 0));
  const int tabs = std::clamp(rest - vehicle, tabsLeast, tabs_->sizeHint().width());

  const auto centred = [](int h) { return (bandHeight - h) / 2; };
  logo_->move(0, centred(Logo::frame.height()));
  tabs_->setGeometry(width() - rightMargin - tabs, centred(PageTabs::tabHeight), tabs, PageTabs::tabHeight);
  const int lineWidth = std::max(0, tabs_->x() - smallestGap - logoWidth);
  vehicle_->setGeometry(logoWidth, 0, lineWidth, bandHeight);
  const QString shown = QFontMetrics(vehicle_->font()).elidedText(vehicleText_, Qt::ElideRight, lineWidth);
  vehicle_->setText(shown);
  vehicle_->setToolTip(shown == vehicleText_ ? QString() : vehicleText_);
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

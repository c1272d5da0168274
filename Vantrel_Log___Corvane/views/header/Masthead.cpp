#include "views/header/Masthead.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QFontMetricsF>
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
  return {Logo::frame.width() + vehicleWidth() + smallestGap + tabs_->sizeHint().width() + rightMargin, bandHeight};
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

int Masthead::vehicleWidth() const {
  // Whole pixels rounded up: a width rounded down would cut the line's last letter.
  return static_cast<int>(std::ceil(QFontMetricsF(vehicle_->font()).horizontalAdvance(vehicleText_)));
}

Masthead::Shares Masthead::shares(int room) const {
  const int text = vehicleWidth();
  const int kept = std::min(vehicleFloor, text);
  const int whole = tabs_->widthAt(PageTabs::Step::wholeCaption);
  const int least = tabs_->minimumSizeHint().width();
  // Each part gives way only once the ones before it have given all they will, and a part that
  // has given way never takes room back, so a wider band never shows less of anything.
  const int besideLogo = room - Logo::frame.width() - text;
  if (besideLogo >= whole) return {false, text, std::min(besideLogo, tabs_->sizeHint().width())};
  const int rest = room - Logo::discFrame;
  if (rest - text >= whole) return {true, text, whole};
  if (rest - kept >= whole) return {true, rest - whole, whole};
  if (rest - kept >= least) return {true, kept, rest - kept};
  return {true, std::max(rest - least, 0), std::max(std::min(rest, least), 0)};
}

void Masthead::layOut() {
  const Shares share = shares(width() - rightMargin - smallestGap);
  logo_->setDiscOnly(share.discOnly);
  const int logoWidth = logo_->width();

  const auto centred = [](int h) { return (bandHeight - h) / 2; };
  logo_->move(0, centred(Logo::frame.height()));
  tabs_->setGeometry(width() - rightMargin - share.tabs, centred(PageTabs::tabHeight), share.tabs, PageTabs::tabHeight);
  vehicle_->setGeometry(logoWidth, 0, share.vehicle, bandHeight);
  const QString shown = QFontMetrics(vehicle_->font()).elidedText(vehicleText_, Qt::ElideRight, share.vehicle);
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

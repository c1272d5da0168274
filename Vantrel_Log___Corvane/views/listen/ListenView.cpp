#include "views/listen/ListenView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "model/ListenSnapshot.h"
#include "views/listen/ListenLogsView.h"
#include "views/listen/ListenNoteSheet.h"
#include "views/listen/ListenRecordingViewer.h"
#include "views/listen/ListenScreen.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Divider.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/TextLabel.h"

// Frames go to the video as BGRA bytes, which is how a premultiplied ARGB32 image lies in memory
// on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace vantrel {

namespace {

BigButton::Fields buttonFields(const ListenControls::Button& button, std::function<void()> action) {
  return {.caption = QString::fromStdString(button.caption),
          .primary = button.primary,
          .on = button.on,
          .armed = button.armed,
          .enabled = button.enabled,
          .width = button.width,
          .height = ListenControls::buttonHeight,
          .size = ListenControls::buttonSize,
          .action = std::move(action)};
}

}  // namespace

ListenView::ListenView(ListenModel& listen, AppModel& log, QWidget* parent)
    : QWidget(parent), listen_(listen), log_(log), screen_(new ListenScreen(this)) {
  fillBackground(*this, Theme::bg);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(screen_, 1);
  column->addWidget(divider(Qt::Horizontal, this));
  column->addWidget(makeBar());

  connect(screen_, &ListenScreen::resized, this, &ListenView::keepScreenSize);
  connect(&listen_, &ListenModel::changed, this, &ListenView::refresh);
  connect(&log_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    // The logger counts here only for whether it runs and whether it records a pull.
    if (aspects & (AppModel::Aspect::connection | AppModel::Aspect::status)) refresh();
  });
  refresh();
}

QWidget* ListenView::makeBar() {
  bar_ = new QWidget(this);
  fillBackground(*bar_, Theme::panel);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
  row->setSpacing(barSpacing);
  const auto add = [&] {
    auto* button = new BigButton({.height = ListenControls::buttonHeight}, bar_);
    row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
  };
  listenButton_ = add();
  recordButton_ = add();
  logsButton_ = add();
  disconnectButton_ = add();
  row->addStretch(1);
  hint_ = textLabel(QString(), hintPixels, false, Theme::dim, bar_);
  row->addWidget(hint_, 0, Qt::AlignVCenter);
  return bar_;
}

void ListenView::refresh() {
  const bool loggerRunning = ListenSnapshot::loggerRunning(&log_);
  screen_->setSnapshot(ListenSnapshot::of(listen_, loggerRunning));
  refreshBar(ListenControls::of({.phase = listen_.phase(),
                                 .recording = listen_.recording() != nullptr,
                                 .showLogs = listen_.showLogs(),
                                 .loggerRunning = loggerRunning,
                                 .loggerRecording = log_.recording()}));
  showLogsSheet(listen_.showLogs());
}

void ListenView::refreshBar(const ListenControls& controls) {
  if (shown_ == controls) return;
  shown_ = controls;
  ListenModel& listen = listen_;
  AppModel& log = log_;
  listenButton_->setFields(buttonFields(controls.listen, [&listen] { listen.toggleListen(); }));
  recordButton_->setFields(buttonFields(controls.record, [&listen] {
    if (listen.recording()) {
      listen.stopRecording();
    } else {
      listen.startRecording();
    }
  }));
  logsButton_->setFields(buttonFields(controls.logs, [&listen] { listen.setShowLogs(true); }));
  if (controls.disconnect) {
    disconnectButton_->setFields(buttonFields(*controls.disconnect, [&log] { disconnectLogger(log); }));
  }
  disconnectButton_->setVisible(controls.disconnect.has_value());
  hint_->setText(QString::fromStdString(controls.hint));
}

void ListenView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  keepScreenSize();
  installRenderer();
}

void ListenView::keepScreenSize() {
  listen_.setScreenSize({static_cast<double>(screen_->width()), static_cast<double>(screen_->height())});
}

void ListenView::installRenderer() {
  listen_.renderFrame = [listen = QPointer<ListenModel>(&listen_),
                         log = QPointer<AppModel>(&log_)]() -> std::optional<ListenModel::Frame> {
    if (!listen) return std::nullopt;
    return renderFrame(*listen, log.data());
  };
}

ListenModel::Frame ListenView::renderFrame(const ListenModel& listen, const AppModel* log) {
  const ListenModel::ScreenSize size = listen.screenSize();
  const double scale = size.width > halfScaleAbove ? 0.5 : 1.0;
  const auto pixels = [scale](double points) { return std::max(1, static_cast<int>(std::lround(points * scale))); };
  auto image = std::make_shared<QImage>(pixels(size.width), pixels(size.height), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(image.get());
    painter.scale(scale, scale);
    ListenScreen::paint(painter, QSizeF(size.width, size.height),
                        ListenSnapshot::of(listen, ListenSnapshot::loggerRunning(log)));
  }
  const std::uint8_t* bgra = image->constBits();
  return {.owner = image, .bgra = bgra, .width = image->width(), .height = image->height(), .stride = static_cast<int>(image->bytesPerLine())};
}

void ListenView::disconnectLogger(AppModel& log) { log.disconnect(); }

ListenLogsView* ListenView::logsSheet() const { return sheet_; }

void ListenView::showLogsSheet(bool show) {
  if (show && !sheet_) {
    openLogsSheet();
  } else if (!show && sheet_) {
    sheet_->close();
  }
}

void ListenView::openLogsSheet() {
  auto* sheet = new ListenLogsView(log_, window());
  connect(sheet, &QDialog::finished, this, [this, sheet] {
    sheet->deleteLater();
    sheet_ = nullptr;
    listen_.setShowLogs(false);
  });
  sheet_ = sheet;
  sheet->open();  // window-modal: the window stays in view, its controls wait
}

}  // namespace vantrel

#include "views/listen/ListenView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "model/ListenSnapshot.h"
#include "views/listen/ListenBar.h"
#include "views/listen/ListenLogsView.h"
#include "views/listen/ListenNoteSheet.h"
#include "views/listen/ListenRecordingViewer.h"
#include "views/listen/ListenScreen.h"
#include "views/widgets/Divider.h"
#include "views/widgets/QtTheme.h"

// Frames go to the video as BGRA bytes, which is how a premultiplied ARGB32 image lies in memory
// on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace vantrel {

ListenView::ListenView(ListenModel& listen, AppModel& log, QWidget* parent)
    : QWidget(parent), listen_(listen), log_(log), screen_(new ListenScreen(this)) {
  fillBackground(*this, Theme::bg);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(screen_, 1);
  column->addWidget(divider(Qt::Horizontal, this));
  column->addWidget(bar_ = makeBar());

  connect(screen_, &ListenScreen::resized, this, &ListenView::keepScreenSize);
  connect(&listen_, &ListenModel::changed, this, &ListenView::refresh);
  connect(&log_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    // The logger counts here only for whether it runs and whether it records a pull.
    if (aspects & (AppModel::Aspect::connection | AppModel::Aspect::status)) refresh();
  });
  refresh();
}

ListenBar* ListenView::makeBar() {
  ListenModel& listen = listen_;
  AppModel& log = log_;
  return new ListenBar({.listen = [&listen] { listen.toggleListen(); },
                        .record = [&listen] {
                          if (listen.recording()) {
                            listen.stopRecording();
                          } else {
                            listen.startRecording();
                          }
                        },
                        .logs = [&listen] { listen.setShowLogs(true); },
                        .disconnect = [&log] { disconnectLogger(log); }},
                       this);
}

void ListenView::refresh() {
  const bool loggerRunning = ListenSnapshot::loggerRunning(&log_);
  screen_->setSnapshot(ListenSnapshot::of(listen_, loggerRunning));
  bar_->setControls(ListenControls::of({.phase = listen_.phase(),
                                        .recording = listen_.recording() != nullptr,
                                        .showLogs = listen_.showLogs(),
                                        .loggerRunning = loggerRunning,
                                        .loggerRecording = log_.recording()}));
  showLogsSheet(listen_.showLogs());
}

void ListenView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  keepScreenSize();
  installRenderer();
}

void ListenView::keepScreenSize() {
  // LISTEN is told once the layout pass that sized the screen is over: what its change redraws
  // includes the window's frame, which laid out again in the middle of that pass would leave the
  // rest of this view at the size the pass began with.
  QMetaObject::invokeMethod(
      this,
      [this] {
        listen_.setScreenSize({static_cast<double>(screen_->width()), static_cast<double>(screen_->height())});
      },
      Qt::QueuedConnection);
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

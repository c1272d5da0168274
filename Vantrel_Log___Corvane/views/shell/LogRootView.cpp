#include "views/shell/LogRootView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "model/ReplayFlags.h"
#include "views/header/ArcTach.h"
#include "views/diag/DiagView.h"
#include "views/widgets/Footer.h"
#include "views/codes/CodesView.h"
#include "views/logs/LogColumnsView.h"
#include "views/logs/LogViewer.h"
#include "views/logs/LogsView.h"
#include "views/boards/MainBoard.h"
#include "views/header/Masthead.h"
#include "views/boards/PageBoard.h"
#include "views/perf/PerfPage.h"
#include "views/widgets/QtTheme.h"
#include "views/replay/ReplayBar.h"
#include "views/header/StatusStrip.h"

namespace vantrel {

namespace {

using Kind = AppModel::Panel::Kind;

// The place of a view that does not exist yet: the window's background.
QWidget* emptyArea() {
  auto* area = new QWidget;
  fillBackground(*area, Theme::bg);
  return area;
}

}  // namespace

// Red over the whole screen; every click passes through to the controls beneath.
class LogRootView::Flash final : public QWidget {
 public:
  explicit Flash(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setOpacity(flashOpacity);
    painter.fillRect(event->rect(), toQColor(Theme::bad));
  }
};

LogRootView::LogRootView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), stack_(new QVBoxLayout(this)), masthead_(new Masthead(model)),
      tach_(new ArcTach), strip_(new StatusStrip(model)), footer_(new Footer(model)), flash_(new Flash(this)) {
  fillBackground(*this, Theme::bg);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(0);
  stack_->addWidget(masthead_);
  stack_->addWidget(tach_);
  stack_->addWidget(strip_);
  tach_->onCel = [this] { openCodes(); };
  shown_ = contentFor(model_);
  content_ = makeContent(shown_);
  stack_->addWidget(content_, 1);
  stack_->addWidget(footer_);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (AppModel::beyondTrace(aspects)) refresh();
  });
  refresh();
}

LogRootView::Shown LogRootView::contentFor(const AppModel& model) {
  const AppModel::Panel& panel = model.state().panel;
  switch (panel.kind) {
    case Kind::none:
      if (model.state().page == 1) return {Content::perfPage};
      if (const std::optional<std::size_t> index = model.pageIndex()) return {Content::pageBoard, index};
      return {Content::mainBoard};
    case Kind::logs:
      return {Content::logs};
    case Kind::diag:
      return {Content::diag};
    case Kind::codes:
      return {Content::codes};
    case Kind::logColumns:
      return {Content::logColumns};
    case Kind::logView:
      return {Content::logView, std::nullopt, panel.pull};
  }
  return {};
}

// Each case makes its view in its initial state. The views not built yet show the empty area.
QWidget* LogRootView::makeContent(const Shown& shown) {
  switch (shown.content) {
    case Content::mainBoard:
      return new MainBoard(model_);

    case Content::perfPage:
      return new PerfPage(model_);

    case Content::pageBoard:
      return new PageBoard(model_, shown.pageIndex.value_or(0));

    case Content::logs:
      return new LogsView(model_);

    case Content::diag:
      return new DiagView(model_);

    case Content::codes:
      return new CodesView(model_);

    case Content::logColumns:
      return new LogColumnsView(model_);

    case Content::logView:
      return new LogViewer(model_, shown.pull);
  }
  return emptyArea();
}

// The bar of the open replay, made with fresh view state of its own.
QWidget* LogRootView::makeReplayBar() { return new ReplayBar(model_, ReplayFlags::shared()); }

MainBoard& LogRootView::board() const {
  Q_ASSERT(showsBoard());
  return static_cast<MainBoard&>(*content_);
}

QWidget& LogRootView::flash() const { return *flash_; }

void LogRootView::openCodes() { model_.setPanel({Kind::codes}); }

void LogRootView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  flash_->setGeometry(rect());
}

void LogRootView::refresh() {
  refreshTach();
  // Both run, whatever the first made.
  const bool madeContent = showContent();
  const bool made = showReplayBar() || madeContent;
  const bool flashing = model_.shiftLightOn() && model_.state().flashOn;
  if (flashing == flash_->isVisible() && !made) return;
  // A view made after the flash is stacked over it until the flash is raised again.
  flash_->raise();
  flash_->setVisible(flashing);
}

void LogRootView::refreshTach() {
  tach_->setFields({.rpm = model_.currentRpm(),
                    .gear = model_.gearText(),
                    .mode = model_.siDriveText(),
                    .cel = model_.state().cel,
                    .celHelp = model_.checkEngineLightText(),
                    .oil = model_.oilLightState(),
                    .oilHelp = model_.oilLightText(),
                    .showSides = true});
}

bool LogRootView::showContent() {
  const Shown wanted = contentFor(model_);
  if (wanted == shown_) return false;
  shown_ = wanted;
  QWidget* old = content_;
  content_ = makeContent(shown_);
  delete stack_->replaceWidget(old, content_);
  content_->show();
  // The old view may be the sender of the change that brought us here.
  old->hide();
  old->deleteLater();
  return true;
}

bool LogRootView::showReplayBar() {
  const std::shared_ptr<ReplaySource>& replay = model_.state().replay;
  if (replay == barReplay_.lock() && (replay != nullptr) == (replayBar_ != nullptr)) return false;
  if (replayBar_) {
    replayBar_->hide();
    replayBar_->deleteLater();
    replayBar_ = nullptr;
  }
  barReplay_ = replay;
  if (!replay) return false;
  replayBar_ = makeReplayBar();
  stack_->insertWidget(stack_->indexOf(footer_), replayBar_);
  replayBar_->show();
  // Above its neighbours, as the readout over its track stands above the board.
  replayBar_->raise();
  return true;
}

}  // namespace vantrel

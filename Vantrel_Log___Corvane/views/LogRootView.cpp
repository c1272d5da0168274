/*
 * Puts the masthead, tachometer and strip above a stacked layout that shows the MAIN board, a user
 * page's board or a blank placeholder. The model holds which page and panel are open; its changed
 * signal leads to showPage, which picks the widget, and to refreshTach, which hands the tachometer
 * a full new set of fields. The user page's board is made and dropped as pages change, while the
 * other children live as long as the view.
 */
#include "views/LogRootView.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "views/ArcTach.h"
#include "views/MainBoard.h"
#include "views/Masthead.h"
#include "views/PageBoard.h"
#include "views/QtTheme.h"
#include "views/StatusStrip.h"

namespace vantrel {

LogRootView::LogRootView(AppModel& log, QWidget* parent)
    : QWidget(parent), log_(log), masthead_(new Masthead(log)), tach_(new ArcTach), strip_(new StatusStrip(log)),
      stack_(new QStackedLayout), board_(new MainBoard(log)), placeholder_(new QWidget) {
  fillBackground(*this, Theme::bg);
  fillBackground(*placeholder_, Theme::bg);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(masthead_);
  column->addWidget(tach_);
  column->addWidget(strip_);
  column->addLayout(stack_, 1);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(board_);
  stack_->addWidget(placeholder_);
  tach_->onCel = [this] { openCodes(); };
  connect(&log_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    // The stack is settled again only when the board aspect is set, the tachometer on every
    // change.
    if (aspects & AppModel::Aspect::board) showPage();
    refreshTach();
  });
  showPage();
  refreshTach();
}

bool LogRootView::showsBoard() const { return stack_->currentWidget() == board_; }

void LogRootView::openCodes() { log_.setPanel({.kind = AppModel::Panel::Kind::codes}); }

void LogRootView::showPage() {
  const AppModel::State& state = log_.state();
  const bool uncovered = state.panel.kind == AppModel::Panel::Kind::none;
  const std::optional<std::size_t> userPage = uncovered ? log_.pageIndex() : std::nullopt;
  // An empty userPage differs from every index, so opening a panel drops the board just as a
  // change of page does. Going from index 0 to 1 drops the old board here and makes the new one
  // below.
  if (pageBoard_ && pageBoard_->index() != userPage) {
    // Hidden now, deleted once control is back: a drop on one of its gauges may have led here.
    stack_->removeWidget(pageBoard_);
    pageBoard_->hide();
    pageBoard_->deleteLater();
    // Cleared at once, so the block below can make the next board and pageBoard() does not return
    // one awaiting deletion.
    pageBoard_ = nullptr;
  }
  if (userPage && !pageBoard_) {
    pageBoard_ = new PageBoard(log_, *userPage);
    stack_->addWidget(pageBoard_);
  }
  if (pageBoard_) {
    stack_->setCurrentWidget(pageBoard_);
  } else {
    stack_->setCurrentWidget(uncovered && state.page == 0 ? static_cast<QWidget*>(board_) : placeholder_);
  }
}

void LogRootView::refreshTach() {
  tach_->setFields({.rpm = log_.currentRpm(),
                    .gear = log_.gearText(),
                    .mode = log_.siDriveText(),
                    .cel = log_.state().cel,
                    .celHelp = log_.checkEngineLightText(),
                    .oil = log_.oilLightState(),
                    .oilHelp = log_.oilLightText(),
                    .showSides = true});
}

}  // namespace vantrel

#include "views/LogRootView.h"

#include <QStackedLayout>

#include "model/AppModel.h"
#include "views/MainBoard.h"
#include "views/PageBoard.h"
#include "views/QtTheme.h"

namespace vantrel {

LogRootView::LogRootView(AppModel& log, QWidget* parent)
    : QWidget(parent), log_(log), stack_(new QStackedLayout(this)), board_(new MainBoard(log)),
      placeholder_(new QWidget) {
  fillBackground(*this, Theme::bg);
  fillBackground(*placeholder_, Theme::bg);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(board_);
  stack_->addWidget(placeholder_);
  connect(&log_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::board) showPage();
  });
  showPage();
}

bool LogRootView::showsBoard() const { return stack_->currentWidget() == board_; }

void LogRootView::showPage() {
  const AppModel::State& state = log_.state();
  const bool uncovered = state.panel.kind == AppModel::Panel::Kind::none;
  const std::optional<std::size_t> userPage = uncovered ? log_.pageIndex() : std::nullopt;
  if (pageBoard_ && pageBoard_->index() != userPage) {
    // Hidden now, deleted once control is back: a drop on one of its gauges may have led here.
    stack_->removeWidget(pageBoard_);
    pageBoard_->hide();
    pageBoard_->deleteLater();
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

}  // namespace vantrel

#include "views/LogRootView.h"

#include <QStackedLayout>

#include "model/AppModel.h"
#include "views/MainBoard.h"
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
  const bool board = state.page == 0 && state.panel.kind == AppModel::Panel::Kind::none;
  stack_->setCurrentWidget(board ? static_cast<QWidget*>(board_) : placeholder_);
}

}  // namespace vantrel

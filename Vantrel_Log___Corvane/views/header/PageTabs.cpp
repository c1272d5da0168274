#include "views/header/PageTabs.h"

#include <QHBoxLayout>

#include "model/AppModel.h"
#include "views/boards/PageMenu.h"
#include "views/widgets/BigButton.h"

namespace vantrel {

namespace {

constexpr double fixedTabWidth = 100;
constexpr double pageTabWidth = 150;
constexpr double addTabWidth = 110;
constexpr double captionSize = 12;

BigButton::Fields tab(QString caption, double width, std::function<void()> action) {
  return {.caption = std::move(caption), .width = width, .height = PageTabs::tabHeight, .size = captionSize,
          .action = std::move(action)};
}

}  // namespace

PageTabs::PageTabs(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), row_(new QHBoxLayout(this)),
      main_(new BigButton(tab(QStringLiteral("MAIN"), fixedTabWidth, [&model] { model.selectPage(0); }))),
      perf_(new BigButton(tab(QStringLiteral("PERF"), fixedTabWidth, [&model] { model.selectPage(1); }))),
      add_(new BigButton(tab(QStringLiteral("+ PAGE"), addTabWidth, [&model] { model.addPage(); }))),
      menu_(new QWidget), pageMenu_(new PageMenu(model)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(spacing);
  for (QWidget* item : {static_cast<QWidget*>(main_), static_cast<QWidget*>(perf_), static_cast<QWidget*>(add_), menu_}) {
    row_->addWidget(item, 0, Qt::AlignVCenter);
  }
  menu_->setFixedSize(menuFrame);
  auto* menuRow = new QHBoxLayout(menu_);
  menuRow->setContentsMargins(0, 0, 0, 0);
  menuRow->addWidget(pageMenu_);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::board) refresh();
  });
  refresh();
}

void PageTabs::refresh() {
  matchPageTabs();
  const AppModel::State& s = model_.state();
  const bool uncovered = s.panel.kind == AppModel::Panel::Kind::none;
  setPrimary(*main_, uncovered && s.page == 0);
  setPrimary(*perf_, uncovered && s.page == 1);
  for (std::size_t i = 0; i < pageTabs_.size(); ++i) setPrimary(*pageTabs_[i], uncovered && s.page == std::int64_t(i) + 2);
  menu_->setVisible(s.page >= 2);
}

// One tab per user page, by position: the tabs are reused and only their captions change.
void PageTabs::matchPageTabs() {
  const std::vector<PageSpec>& pages = model_.state().pages;
  while (pageTabs_.size() > pages.size()) {
    delete pageTabs_.back();
    pageTabs_.pop_back();
  }
  while (pageTabs_.size() < pages.size()) {
    const std::int64_t page = std::int64_t(pageTabs_.size()) + 2;
    auto* made = new BigButton(tab({}, pageTabWidth, [this, page] { model_.selectPage(page); }));
    row_->insertWidget(2 + int(pageTabs_.size()), made, 0, Qt::AlignVCenter);
    pageTabs_.push_back(made);
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const QString caption = QString::fromStdString(pages[i].name).toUpper();
    if (pageTabs_[i]->fields().caption == caption) continue;
    BigButton::Fields fields = pageTabs_[i]->fields();
    fields.caption = caption;
    pageTabs_[i]->setFields(std::move(fields));
  }
}

void PageTabs::setPrimary(BigButton& tab, bool primary) {
  if (tab.fields().primary == primary) return;
  BigButton::Fields fields = tab.fields();
  fields.primary = primary;
  tab.setFields(std::move(fields));
}

}  // namespace vantrel

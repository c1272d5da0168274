#include "views/header/PageTabs.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QWheelEvent>

#include "model/AppModel.h"
#include "model/SqueezedRow.h"
#include "views/boards/PageMenu.h"
#include "views/widgets/BigButton.h"

namespace vantrel {

namespace {

constexpr double captionSize = 12;
// One notch of the wheel moves the strip by this much.
constexpr int notchPixels = 60;

BigButton::Fields tab(QString caption, double width, std::function<void()> action) {
  return {.caption = std::move(caption), .width = width, .height = PageTabs::tabHeight, .size = captionSize,
          .action = std::move(action)};
}

}  // namespace

PageTabs::PageTabs(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      main_(new BigButton(tab(QStringLiteral("MAIN"), fixedTabWidth, [&model] { model.selectPage(0); }), this)),
      perf_(new BigButton(tab(QStringLiteral("PERF"), fixedTabWidth, [&model] { model.selectPage(1); }), this)),
      strip_(new QWidget(this)),
      add_(new BigButton(tab(QStringLiteral("+ PAGE"), addTabWidth, [&model] { model.addPage(); }), this)),
      menu_(new QWidget(this)), pageMenu_(new PageMenu(model)) {
  setFixedHeight(tabHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  strip_->installEventFilter(this);
  menu_->setFixedSize(menuFrame);
  auto* menuRow = new QHBoxLayout(menu_);
  menuRow->setContentsMargins(0, 0, 0, 0);
  menuRow->addWidget(pageMenu_);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::board) refresh();
  });
  refresh();
  // A row that no layout sizes stands at its full width; a hidden one lays itself out only when shown.
  resize(sizeHint());
  layOut();
}

int PageTabs::fixedPart() const {
  int width = 2 * fixedTabWidth + addTabWidth + 2 * spacing;
  if (menuShown_) width += spacing + menuFrame.width();
  if (!pageTabs_.empty()) width += spacing;  // after the strip
  return width;
}

int PageTabs::innerGaps() const {
  return pageTabs_.empty() ? 0 : static_cast<int>(pageTabs_.size() - 1) * spacing;
}

std::vector<std::vector<double>> PageTabs::pageTabSteps() const {
  std::vector<std::vector<double>> steps;
  for (const BigButton* page : pageTabs_) {
    const double wide = std::max<double>(page->wholeWidth(), pageTabWidth);
    const double whole = std::clamp<double>(page->wholeWidth(), pageTabFloor, pageTabWidth);
    const double small = std::clamp<double>(page->leastWidth(), pageTabFloor, whole);
    steps.push_back({wide, pageTabWidth, whole, small, pageTabFloor});
  }
  return steps;
}

int PageTabs::widthAt(Step step) const {
  double tabs = 0;
  for (const std::vector<double>& page : pageTabSteps()) tabs += page[static_cast<std::size_t>(step)];
  return fixedPart() + innerGaps() + static_cast<int>(std::ceil(tabs));
}

QSize PageTabs::sizeHint() const { return {widthAt(Step::wide), tabHeight}; }

QSize PageTabs::minimumSizeHint() const { return {fixedPart(), tabHeight}; }

void PageTabs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
  scrollShownIntoView();
}

bool PageTabs::eventFilter(QObject* watched, QEvent* event) {
  if (watched == strip_ && event->type() == QEvent::Wheel) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    // Either wheel moves the strip sideways; down and right bring the later pages.
    const int notches = delta.x() != 0 ? delta.x() : delta.y();
    scrollBy(-notches * notchPixels / 120);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void PageTabs::refresh() {
  matchPageTabs();
  const AppModel::State& s = model_.state();
  const bool uncovered = s.panel.kind == AppModel::Panel::Kind::none;
  setPrimary(*main_, uncovered && s.page == 0);
  setPrimary(*perf_, uncovered && s.page == 1);
  for (std::size_t i = 0; i < pageTabs_.size(); ++i) setPrimary(*pageTabs_[i], uncovered && s.page == std::int64_t(i) + 2);
  menuShown_ = s.page >= 2;
  menu_->setVisible(menuShown_);
  // More or fewer tabs, other captions or the menu change what the row needs.
  updateGeometry();
  layOut();
  scrollShownIntoView();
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
    auto* made = new BigButton(tab({}, pageTabWidth, [this, page] { model_.selectPage(page); }), strip_);
    made->show();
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

void PageTabs::layOut() {
  const int stripRoom = width() - fixedPart();
  const std::vector<double> widths = SqueezedRow::stepped(pageTabSteps(), stripRoom - innerGaps());
  int tabsWidth = 0;
  for (std::size_t i = 0; i < pageTabs_.size(); ++i) {
    const int w = static_cast<int>(std::floor(widths[i]));
    setPageTabWidth(*pageTabs_[i], w);
    tabsWidth += (i ? spacing : 0) + w;
  }
  // The strip shows as much of its tabs as the row has room for.
  const int stripWidth = std::clamp(stripRoom, 0, tabsWidth);

  int at = 0;
  const auto place = [&](QWidget& item, int w) {
    item.setGeometry(at, 0, w, tabHeight);
    at += w + spacing;
  };
  place(*main_, fixedTabWidth);
  place(*perf_, fixedTabWidth);
  if (!pageTabs_.empty()) place(*strip_, stripWidth);
  place(*add_, addTabWidth);
  place(*menu_, menuFrame.width());

  scrolled_ = std::clamp(scrolled_, 0, tabsWidth - stripWidth);
  int left = -scrolled_;
  for (BigButton* page : pageTabs_) {
    page->move(left, 0);
    left += page->width() + spacing;
  }
}

void PageTabs::setPageTabWidth(BigButton& page, int width) {
  if (page.fields().width != static_cast<double>(width)) {
    BigButton::Fields fields = page.fields();
    fields.width = width;
    page.setFields(std::move(fields));
  }
  const QString& caption = page.fields().caption;
  page.setToolTip(page.shownCaption().text == caption ? QString() : caption);
}

void PageTabs::scrollBy(int pixels) {
  scrolled_ += pixels;
  layOut();
}

void PageTabs::scrollShownIntoView() {
  const std::int64_t page = model_.state().page;
  if (page < 2 || page - 2 >= std::int64_t(pageTabs_.size())) return;
  const BigButton& shown = *pageTabs_[static_cast<std::size_t>(page - 2)];
  const int left = shown.x() + scrolled_;
  const int right = left + shown.width();
  if (left < scrolled_) {
    scrolled_ = left;
  } else if (right > scrolled_ + strip_->width()) {
    scrolled_ = right - strip_->width();
  }
  layOut();
}

}  // namespace vantrel

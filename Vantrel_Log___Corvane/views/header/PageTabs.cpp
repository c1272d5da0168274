#include "views/header/PageTabs.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QWheelEvent>

#include "model/AppModel.h"
#include "views/boards/PageMenu.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

constexpr double captionSize = 12;
// The wheel's turn for one notch, which brings one more tab into view.
constexpr int notch = 120;
// The tabs' frame line, as a `BigButton` draws it.
constexpr double frameLine = 2;

BigButton::Fields tab(QString caption, double width, std::function<void()> action) {
  return {.caption = std::move(caption), .width = width, .height = PageTabs::tabHeight, .size = captionSize,
          .action = std::move(action)};
}

}  // namespace

// The user tabs' strip. Where tabs are hidden beyond an end, the edges of two of them peek out from
// behind the tab at that end, each a little lower than the one before it, as a deck of cards shows
// its thickness: framed as the tabs are, so the row reads as more tabs stacked there.
class PageTabs::Strip final : public QWidget {
 public:
  explicit Strip(PageTabs& tabs) : QWidget(&tabs), tabs_(tabs) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const TabStrip::Fit& shown = tabs_.shown_;
    QPainter painter(this);
    if (shown.moreBefore) paintEdges(painter, moreMarkWidth, -1);
    if (shown.moreAfter) {
      const int end = shown.count() ? tabs_.pageTab(shown.first + shown.count() - 1).geometry().right() + 1 : 0;
      paintEdges(painter, end, 1);
    }
  }

 private:
  // The edges behind the tab end at `x`, peeking out towards `outwards` (1 to the right, -1 to the
  // left); the farther one first, so the nearer one lies over it.
  static void paintEdges(QPainter& painter, int x, int outwards) {
    constexpr int peek = moreMarkWidth / 2;
    QPen border(toQColor(Theme::line), frameLine);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(toQColor(Theme::panel));
    for (int depth = 2; depth >= 1; --depth) {
      const int inset = 3 * depth;
      const int outer = x + outwards * peek * depth;
      // The frame reaches back under the tab, which covers all of it but the edge.
      const int inner = x - outwards * pageTabFloor / 2;
      const QRectF frame(QPointF(std::min(outer, inner), inset), QPointF(std::max(outer, inner), tabHeight - inset));
      painter.drawRect(frame.adjusted(frameLine / 2, frameLine / 2, -frameLine / 2, -frameLine / 2));
    }
  }

  PageTabs& tabs_;
};

PageTabs::PageTabs(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      main_(new BigButton(tab(QStringLiteral("MAIN"), fixedTabWidth, [&model] { model.selectPage(0); }), this)),
      perf_(new BigButton(tab(QStringLiteral("PERF"), fixedTabWidth, [&model] { model.selectPage(1); }), this)),
      strip_(new Strip(*this)),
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
  layOut(shownPage());
}

QWidget& PageTabs::pageStrip() const { return *strip_; }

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

QSize PageTabs::minimumSizeHint() const {
  int least = fixedPart();
  if (!pageTabs_.empty()) least += pageTabFloor;
  if (pageTabs_.size() > 1) least += 2 * moreMarkWidth;
  return {least, tabHeight};
}

void PageTabs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut(shownPage());
}

bool PageTabs::eventFilter(QObject* watched, QEvent* event) {
  if (watched == strip_ && event->type() == QEvent::Wheel) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    // Either wheel moves the strip sideways; down and right bring the later pages. A trackpad's
    // small turns add up to whole tabs.
    wheelRest_ -= delta.x() != 0 ? delta.x() : delta.y();
    const int tabs = wheelRest_ / notch;
    wheelRest_ -= tabs * notch;
    if (tabs != 0) scrollBy(tabs);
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
  layOut(shownPage());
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

std::optional<std::size_t> PageTabs::shownPage() const {
  const std::int64_t page = model_.state().page;
  if (page < 2 || page - 2 >= std::int64_t(pageTabs_.size())) return std::nullopt;
  return static_cast<std::size_t>(page - 2);
}

void PageTabs::layOut(std::optional<std::size_t> keep) {
  shown_ = TabStrip::fit(pageTabSteps(), spacing, moreMarkWidth, width() - fixedPart(), shown_.first, keep);
  // Whole pixels, so that a tab's frame ends where the next gap begins.
  for (double& w : shown_.widths) w = std::floor(w);
  const int stripWidth = static_cast<int>(TabStrip::width(shown_, spacing, moreMarkWidth));

  // A strip that shows fewer tabs than its room holds leaves the rest before the row, not after it.
  int at = std::max(0, width() - fixedPart() - (pageTabs_.empty() ? 0 : stripWidth));
  const auto place = [&](QWidget& item, int w) {
    item.setGeometry(at, 0, w, tabHeight);
    at += w + spacing;
  };
  place(*main_, fixedTabWidth);
  place(*perf_, fixedTabWidth);
  strip_->setVisible(!pageTabs_.empty());
  if (!pageTabs_.empty()) place(*strip_, stripWidth);
  place(*add_, addTabWidth);
  place(*menu_, menuFrame.width());

  int left = shown_.moreBefore ? moreMarkWidth : 0;
  for (std::size_t i = 0; i < pageTabs_.size(); ++i) {
    BigButton& page = *pageTabs_[i];
    const bool inView = i >= shown_.first && i < shown_.first + shown_.count();
    page.setVisible(inView);
    if (!inView) continue;
    const int w = static_cast<int>(shown_.widths[i - shown_.first]);
    setPageTabWidth(page, w);
    page.move(left, 0);
    left += w + spacing;
  }
  strip_->update();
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

void PageTabs::scrollBy(int tabs) {
  const std::int64_t first = std::int64_t(shown_.first) + tabs;
  shown_.first = static_cast<std::size_t>(std::clamp<std::int64_t>(first, 0, std::int64_t(pageTabs_.size())));
  layOut(std::nullopt);
}

}  // namespace vantrel

/*
 * Edits the shown user page by copy and replace: edit() copies the model's pages, a method changes
 * the copy, often after a prompt, and storePages() hands the whole list back. Menu choices carry
 * page and group ids instead of positions, since positions can shift between building the menu and
 * the click. Adding a gauge takes two steps: pickGaugeFor() notes the group and opens the picker,
 * whose callback later runs addGauge() on a new copy. Returning before the store is how a
 * cancelled or outdated edit leaves the model untouched.
 */
#include "views/boards/PageMenu.h"

#include <algorithm>

#include <QMenu>
#include <QPainter>

#include "model/AppModel.h"
#include "model/Prompter.h"
#include "views/boards/GaugePicker.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double borderWidth = 2;
constexpr double captionPixels = 16;

// The index is valid for the page passed in and should not be kept across a change of its groups.
std::optional<std::size_t> groupIndex(const PageSpec& page, const QUuid& group) {
  const auto found = std::find_if(page.groups.begin(), page.groups.end(),
                                  [&group](const GroupSpec& candidate) { return candidate.id == group; });
  if (found == page.groups.end()) return std::nullopt;
  return static_cast<std::size_t>(found - page.groups.begin());
}

// A name as a menu item's text: "&" would otherwise mark a shortcut letter.
QString itemText(const std::string& name) {
  QString text = QString::fromStdString(name);
  // "Oil & Gas" becomes "Oil && Gas", which the menu shows with a single "&".
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

PageMenu::PageMenu(AppModel& model, QWidget* parent) : QToolButton(parent), model_(model), menu_(new QMenu(this)) {
  setFixedSize(fixedWidth, fixedHeight);
  setFocusPolicy(Qt::NoFocus);
  // A press opens the menu at once, and aboutToShow fills it just before it appears.
  setPopupMode(QToolButton::InstantPopup);
  setMenu(menu_);
  connect(menu_, &QMenu::aboutToShow, this, &PageMenu::buildMenu);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::board) showWhenOnUserPage();
  });
  showWhenOnUserPage();
}

void PageMenu::showWhenOnUserPage() {
  if (!model_.pageIndex()) {
    hide();
  } else if (parentWidget()) {  // without a parent it would show as a window of its own
    show();
  }
}

void PageMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF frame = rect();
  painter.fillRect(frame, toQColor(Theme::panel));
  painter.setFont(systemFont(captionPixels, true));
  painter.setPen(toQColor(Theme::text));
  painter.drawText(frame, Qt::AlignCenter, QStringLiteral("..."));
  QPen border(toQColor(Theme::line), borderWidth);
  border.setJoinStyle(Qt::MiterJoin);
  painter.setPen(border);
  // A pen 2 wide straddles its path, so moving the path in by 1 keeps the whole border inside the
  // button.
  painter.drawRect(frame.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
}

void PageMenu::buildMenu() {
  menu_->clear();
  // Submenus are children of the menu widget and are not removed by clear(); without this they
  // would pile up with each opening. Deletion waits, as a choice from one of them may still be
  // running.
  for (QMenu* submenu : menu_->findChildren<QMenu*>()) submenu->deleteLater();
  const std::optional<std::size_t> index = model_.pageIndex();
  if (!index) return;
  addMenuItems(model_.state().pages[*index], *index);
}

void PageMenu::addMenuItems(const PageSpec& page, std::size_t index) {
  const QUuid pageID = page.id;
  // Wraps a choice so that it passes through onBuiltPage() before it acts. The page id is captured
  // by value because the page itself belongs to the model.
  const auto addItem = [this, pageID](QMenu& menu, const QString& text, std::function<void()> change) {
    connect(menu.addAction(text), &QAction::triggered, this,
            [this, pageID, change = std::move(change)] { onBuiltPage(pageID, change); });
  };

  QMenu* addGaugeTo = menu_->addMenu(QStringLiteral("Add gauge to"));
  // A disabled line tells why the submenu offers nothing.
  if (page.groups.empty()) addGaugeTo->addAction(QStringLiteral("(add a group first)"))->setEnabled(false);
  for (const GroupSpec& group : page.groups) {
    addItem(*addGaugeTo, itemText(group.name), [this, id = group.id] { pickGaugeFor(id); });
  }

  addItem(*menu_, QStringLiteral("Add group"), [this] { addGroup(); });

  if (!page.groups.empty()) {
    QMenu* groups = menu_->addMenu(QStringLiteral("Group"));
    for (std::size_t g = 0; g < page.groups.size(); ++g) {
      const GroupSpec& group = page.groups[g];
      QMenu* one = groups->addMenu(itemText(group.name));
      const QUuid id = group.id;
      addItem(*one, QStringLiteral("Rename"), [this, id] { renameGroup(id); });
      // Of three groups, the first gets just "Move down", the middle one both moves and the last
      // just "Move up".
      if (g >= 1) addItem(*one, QStringLiteral("Move up"), [this, id] { moveGroup(id, true); });
      if (g + 1 < page.groups.size()) addItem(*one, QStringLiteral("Move down"), [this, id] { moveGroup(id, false); });
      const std::size_t gauges = group.gauges.size();
      const QString remove =
          gauges == 0 ? QStringLiteral("Remove") : QStringLiteral("Remove (%1 gauges)").arg(gauges);
      addItem(*one, remove, [this, id] { removeGroup(id); });
    }
  }

  menu_->addSeparator();
  addItem(*menu_, QStringLiteral("Rename page"), [this] { renamePage(); });
  if (index >= 1) addItem(*menu_, QStringLiteral("Move page left"), [this] { movePage(true); });
  if (index + 1 < model_.state().pages.size()) {
    addItem(*menu_, QStringLiteral("Move page right"), [this] { movePage(false); });
  }
  addItem(*menu_, QStringLiteral("Delete page"), [this] { deletePage(); });
}

void PageMenu::onBuiltPage(const QUuid& page, const std::function<void()>& change) {
  const std::optional<std::size_t> index = model_.pageIndex();
  // Compares ids because another page may by now have the same index.
  if (index && model_.state().pages[*index].id == page) change();
}

std::optional<PageMenu::Edit> PageMenu::edit() const {
  const std::optional<std::size_t> index = model_.pageIndex();
  if (!index) return std::nullopt;
  // Copy and index are taken together, so the index fits the copied list even if the model changes
  // later.
  return Edit{model_.state().pages, *index};
}

void PageMenu::addGroup() {
  std::optional<Edit> e = edit();
  if (!e) return;
  const std::string initial = "Group " + std::to_string(e->page().groups.size() + 1);
  const std::optional<std::string> name = model_.prompter().promptText("New group", "Group name:", initial);
  // No answer means the prompt was cancelled; the copy is dropped.
  if (!name) return;
  e->page().groups.push_back(GroupSpec{.name = *name});
  model_.storePages(std::move(e->pages));
}

void PageMenu::renameGroup(const QUuid& group) {
  std::optional<Edit> e = edit();
  const std::optional<std::size_t> g = e ? groupIndex(e->page(), group) : std::nullopt;
  if (!g) return;
  // Refers into the copy, so it serves as the text offered and as the place the answer is written
  // to.
  std::string& name = e->page().groups[*g].name;
  const std::optional<std::string> answer = model_.prompter().promptText("Rename group", "Group name:", name);
  if (!answer) return;
  name = *answer;
  model_.storePages(std::move(e->pages));
}

void PageMenu::moveGroup(const QUuid& group, bool up) {
  std::optional<Edit> e = edit();
  const std::optional<std::size_t> g = e ? groupIndex(e->page(), group) : std::nullopt;
  if (!g) return;
  std::vector<GroupSpec>& groups = e->page().groups;
  // The menu leaves out moves past either end, but this method is public and has to refuse them
  // itself.
  if (up ? *g == 0 : *g + 1 >= groups.size()) return;
  std::swap(groups[*g], groups[up ? *g - 1 : *g + 1]);
  model_.storePages(std::move(e->pages));
}

void PageMenu::removeGroup(const QUuid& group) {
  std::optional<Edit> e = edit();
  const std::optional<std::size_t> g = e ? groupIndex(e->page(), group) : std::nullopt;
  if (!g) return;
  std::vector<GroupSpec>& groups = e->page().groups;
  const std::size_t gauges = groups[*g].gauges.size();
  // An empty group goes without a question, as no gauges are lost with it.
  if (gauges > 0) {
    const std::string question =
        "Remove the group " + inQuotes(groups[*g].name) + " and its " + std::to_string(gauges) + " gauges?";
    if (!model_.prompter().confirmYesNo(question)) return;
  }
  groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(*g));
  model_.storePages(std::move(e->pages));
}

void PageMenu::renamePage() {
  std::optional<Edit> e = edit();
  if (!e) return;
  std::string& name = e->page().name;
  const std::optional<std::string> answer = model_.prompter().promptText("Rename page", "Page name:", name);
  if (!answer) return;
  name = *answer;
  model_.storePages(std::move(e->pages));
}

void PageMenu::movePage(bool left) {
  std::optional<Edit> e = edit();
  if (!e || (left ? e->index == 0 : e->index + 1 >= e->pages.size())) return;
  std::swap(e->pages[e->index], e->pages[left ? e->index - 1 : e->index + 1]);
  model_.storePages(std::move(e->pages));
  // The order matters: the new list is stored first, then the selected number follows the page by
  // one, down for left and up for right.
  model_.selectPage(model_.state().page + (left ? -1 : 1));
}

void PageMenu::deletePage() {
  std::optional<Edit> e = edit();
  if (!e || !model_.prompter().confirmYesNo("Delete the page " + inQuotes(e->page().name) + "?")) return;
  e->pages.erase(e->pages.begin() + static_cast<std::ptrdiff_t>(e->index));
  // Counted before the list is moved away. It is signed to match the page number in std::min
  // below.
  const auto pagesLeft = static_cast<std::int64_t>(e->pages.size());
  model_.storePages(std::move(e->pages));
  // Of three pages two are left, so the number is capped at 3: a shown page 4 becomes 3, while
  // page 2 stays 2 and shows the page that moved up.
  model_.selectPage(std::min(model_.state().page, pagesLeft + 1));
}

void PageMenu::pickGaugeFor(const QUuid& group) {
  std::optional<Edit> e = edit();
  const std::optional<std::size_t> g = e ? groupIndex(e->page(), group) : std::nullopt;
  if (!g) return;
  // Closes an earlier picker first; doing it after the next line would wipe the group just noted.
  closePicker();
  picking_ = group;
  const QString title = QStringLiteral("Add a gauge to ") + QString::fromStdString(e->page().groups[*g].name);
  picker_ = new GaugePicker(
      model_, title, [this](const std::string& key) { addGauge(key); }, [this] { closePicker(); }, window());
  // The dialog deletes itself once closed, and the QPointer then turns null by itself.
  picker_->setAttribute(Qt::WA_DeleteOnClose);
  // Escape dismisses the sheet without an answer.
  connect(picker_, &QDialog::rejected, this, [this] {
    picking_.reset();
    picker_ = nullptr;
  });
  // Returns at once; the choice arrives later through the callbacks given above.
  picker_->open();
}

void PageMenu::addGauge(const std::string& key) {
  // A key that arrives after the picker was dismissed has no group to go to.
  if (!picking_) return;
  std::optional<Edit> e = edit();
  const std::optional<std::size_t> g = e ? groupIndex(e->page(), *picking_) : std::nullopt;
  // The group may have been removed while the picker was open; then nothing is stored and the
  // picker just closes.
  if (g) {
    e->page().groups[*g].gauges.push_back(GaugeSpec{.key = key});
    model_.storePages(std::move(e->pages));
  }
  closePicker();
}

void PageMenu::closePicker() {
  picking_.reset();
  // Ending as accepted does not emit rejected, so the Escape handler stays out of this path.
  if (picker_) picker_->done(QDialog::Accepted);
  picker_ = nullptr;
}

}  // namespace vantrel

/*
 * Tests the menu button beside the tabs that edits the user page being shown: its groups, its
 * gauges and the page itself. A test stores pages, then names an item by the texts leading to it;
 * the menu is built afresh, the item found and triggered. Scripted answers stand in for the user
 * at the prompts, while the gauge picker is worked directly. Results are read from the model and
 * compared with the saved file, which has to follow each accepted change and stay as it was after
 * a cancelled one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "model/PagesFile.h"
#include "support/app/ImageProbe.h"
#include "support/app/ModalAnswer.h"
#include "support/app/Screenshot.h"
#include "views/UserPagesFixture.h"
#include "views/boards/GaugePicker.h"
#include "views/boards/PageMenu.h"
#include "views/desktop/WidgetServices.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

class PageMenuTest : public UserPagesTest {
 protected:
  /// The menu as it is when it opens.
  QMenu& opened() {
    // Builds the items without opening a popup, so the tests need no window on screen.
    menu_.buildMenu();
    return menu_.pullDown();
  }
  /// Chooses the item at `path`; fails when the menu lacks it.
  void choose(const QStringList& path) {
    QAction* item = menuItem(opened(), path);
    // A failure here leaves choose() alone: nothing is triggered, and the test goes on with the
    // failure recorded.
    ASSERT_NE(item, nullptr) << path.join(" > ").toStdString();
    item->trigger();
  }
  /// Three pages; the first has the groups Engine (rpm, boost) and Fuel (afr).
  static std::vector<PageSpec> threePages() {
    // These have the indexes 0, 1 and 2 in pages(), but the numbers 2, 3 and 4 in the model's
    // selection, after the two built-in pages.
    return {page("Street", {group("Engine", {gauge("rpm"), gauge("boost")}), group("Fuel", {gauge("afr")})}),
            page("Track", {group("Group 1")}), page("Drag")};
  }

  // The parent is declared before menu_, so menu_ is destroyed first and takes itself off the
  // parent's list of children. The other way round, tabs_ would try to delete a member.
  QWidget tabs_;
  PageMenu menu_{*model_, &tabs_};
};

TEST_F(PageMenuTest, HiddenUnlessAUserPageIsShown) {
  // tabs_ is never shown, so isVisible() would be false throughout. isVisibleTo() tells whether
  // the button would appear if its parent did.
  EXPECT_FALSE(menu_.isVisibleTo(&tabs_));  // no user pages yet
  showPages(threePages());
  EXPECT_TRUE(menu_.isVisibleTo(&tabs_));
  EXPECT_EQ(menu_.size(), QSize(64, 40));
  // On the built-in pages there is nothing to edit: the button hides, and even a menu built by
  // hand stays empty.
  for (std::int64_t shown : {0, 1}) {
    model_->selectPage(shown);
    EXPECT_FALSE(menu_.isVisibleTo(&tabs_)) << shown;
    EXPECT_TRUE(opened().isEmpty()) << shown;
  }
  // Number 4 is the third user page.
  model_->selectPage(4);
  EXPECT_TRUE(menu_.isVisibleTo(&tabs_));
}

TEST_F(PageMenuTest, PageMovesOnlyTowardsANeighbour) {
  struct Case {
    std::size_t pages;
    std::size_t shown;
    QStringList items;
  };
  // The same in all four cases; only the move items between it and "Delete page" differ.
  const QStringList head = {"Add gauge to", "Add group", "Group", "-", "Rename page"};
  // A lone page can go nowhere, the first only right, the last only left, and the middle one both
  // ways.
  const Case cases[] = {{1, 0, head + QStringList{"Delete page"}},
                        {3, 0, head + QStringList{"Move page right", "Delete page"}},
                        {3, 1, head + QStringList{"Move page left", "Move page right", "Delete page"}},
                        {3, 2, head + QStringList{"Move page left", "Delete page"}}};
  for (const Case& c : cases) {
    std::vector<PageSpec> all;
    // The pages get a group each because "Group" is missing from the menu of a page without one,
    // and head expects it.
    for (std::size_t i = 0; i < c.pages; ++i) all.push_back(page("P" + std::to_string(i), {group("G")}));
    showPages(all, c.shown);
    EXPECT_EQ(itemTexts(opened()), c.items) << c.pages << " pages, showing " << c.shown;
  }
}

TEST_F(PageMenuTest, GroupItemsFollowTheGroupsPlace) {
  // First, middle and last place, holding 1, 0 and 2 gauges, so one page covers the move items and
  // both forms of "Remove".
  showPages({page("Street", {group("Engine", {gauge("rpm")}), group("Fuel"), group("Chassis", {gauge("a"), gauge("b")})})});
  QMenu& menu = opened();
  const auto itemsOf = [&menu](const QString& name) {
    return itemTexts(*menuItem(menu, {"Group", name})->menu());
  };
  EXPECT_EQ(itemTexts(*menuItem(menu, {"Group"})->menu()), (QStringList{"Engine", "Fuel", "Chassis"}));
  // The count is part of the item's text, so a path given to choose() has to contain it. A group
  // without gauges has plain "Remove".
  EXPECT_EQ(itemsOf("Engine"), (QStringList{"Rename", "Move down", "Remove (1 gauges)"}));
  EXPECT_EQ(itemsOf("Fuel"), (QStringList{"Rename", "Move up", "Move down", "Remove"}));
  EXPECT_EQ(itemsOf("Chassis"), (QStringList{"Rename", "Move up", "Remove (2 gauges)"}));
  EXPECT_EQ(itemTexts(*menuItem(menu, {"Add gauge to"})->menu()), (QStringList{"Engine", "Fuel", "Chassis"}));
}

TEST_F(PageMenuTest, APageWithoutGroupsOffersOnlyToAddOne) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  // The group still holds a gauge, so removing it asks first.
  fakes_.prompter.yesNoAnswers = {true};
  choose({"Group", "Engine", "Remove (1 gauges)"});
  EXPECT_TRUE(pages()[0].groups.empty());

  // Built again after the removal; the earlier items describe the page as it was.
  QMenu& menu = opened();
  EXPECT_EQ(menuItem(menu, {"Group"}), nullptr);
  QMenu& addTo = *menuItem(menu, {"Add gauge to"})->menu();
  EXPECT_EQ(itemTexts(addTo), QStringList{"(add a group first)"});
  EXPECT_FALSE(addTo.actions()[0]->isEnabled());
  // Triggering a disabled action does nothing, so no picker may appear.
  addTo.actions()[0]->trigger();
  EXPECT_EQ(menu_.picker(), nullptr);
}

TEST_F(PageMenuTest, AddGroupOffersTheNextNumberAndAppends) {
  // The suggestion is the number of groups plus one: two groups give "Group 3", whatever they are
  // called.
  showPages({page("Street", {group("Engine"), group("Oil")})});
  fakes_.prompter.textAnswers = {"Boost"};
  choose({"Add group"});
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"text: New group"});
  EXPECT_EQ(fakes_.prompter.initialTexts, std::vector<std::string>{"Group 3"});
  ASSERT_EQ(pages()[0].groups.size(), 3u);
  EXPECT_EQ(pages()[0].groups[2].name, "Boost");
  EXPECT_TRUE(pages()[0].groups[2].gauges.empty());
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
  // Saving must not move the selection away from the edited page.
  EXPECT_EQ(model_->state().page, 2);
}

TEST_F(PageMenuTest, NoAnswerChangesNothing) {
  showPages(threePages());
  const std::string before = pagesFile();
  const std::vector<PageSpec> pagesBefore = pages();
  // Unscripted, every prompt answers Cancel and every question No.
  choose({"Add group"});
  choose({"Group", "Engine", "Rename"});
  choose({"Group", "Engine", "Remove (2 gauges)"});
  choose({"Rename page"});
  choose({"Delete page"});
  // The prompts are recorded in the order of the choices above, which proves that all five items
  // did ask and that it was the answer which stopped them.
  EXPECT_EQ(fakes_.prompter.asked,
            (std::vector<std::string>{"text: New group", "text: Rename group",
                                      "yes/no: Remove the group \"Engine\" and its 2 gauges?", "text: Rename page",
                                      "yes/no: Delete the page \"Street\"?"}));
  // Only the three text prompts have an initial text: the next free group number, or the present
  // name.
  EXPECT_EQ(fakes_.prompter.initialTexts, (std::vector<std::string>{"Group 3", "Engine", "Street"}));
  EXPECT_EQ(pages(), pagesBefore);
  EXPECT_EQ(pagesFile(), before);
  EXPECT_EQ(model_->state().page, 2);
}

TEST_F(PageMenuTest, ABlankNameTypedIntoThePromptChangesNothing) {
  // The window's own prompts, answered by typing.
  WidgetServices widgets;
  // A second model with the same fakes apart from the prompter, so real dialogs open. The
  // dashboard is moved out of this copy, which is not used again.
  AppModel::Services services = fakes_.services();
  AppModel windowed({.prompter = widgets,
                     .filePicker = services.filePicker,
                     .clipboard = services.clipboard,
                     .desktop = services.desktop,
                     .clock = services.clock,
                     .executor = services.executor,
                     .resources = services.resources,
                     .dashboard = std::move(services.dashboard)});
  // showPages works on the fixture's own model, so this one is filled and its first user page
  // selected by hand.
  windowed.storePages(threePages());
  windowed.selectPage(2);
  const std::string before = pagesFile();
  PageMenu menu(windowed);
  for (const QStringList& path : {QStringList{"Add group"}, QStringList{"Rename page"}}) {
    // Set up before the item is triggered, because trigger() does not return until the dialog is
    // closed; the typing has to happen from inside it.
    const ModalAnswer answer([](QWidget&) {
      auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(field, nullptr);
      // Without selecting the suggestion first, the spaces would be added to "Group 3" and the
      // name would not be blank.
      field->selectAll();
      QTest::keyClicks(field, QStringLiteral("   "));
      // Return accepts the dialog, so this is a given but blank answer and not the Cancel tested
      // above.
      QTest::keyClick(field, Qt::Key_Return);
    });
    menu.buildMenu();
    menuItem(menu.pullDown(), path)->trigger();
  }
  EXPECT_EQ(pagesFile(), before);
}

TEST_F(PageMenuTest, GroupsAreRenamedMovedAndRemoved) {
  showPages(threePages());
  fakes_.prompter.textAnswers = {"Motor"};
  choose({"Group", "Engine", "Rename"});
  EXPECT_EQ(pages()[0].groups[0].name, "Motor");

  // Fuel changes places with its neighbour: {rpm, boost}, {afr} becomes {afr}, {rpm, boost}.
  // Moving it down again restores the order.
  choose({"Group", "Fuel", "Move up"});
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"afr"}, {"rpm", "boost"}}));
  // The new name has to travel with the gauges, not stay at the first place.
  EXPECT_EQ(pages()[0].groups[1].name, "Motor");
  choose({"Group", "Fuel", "Move down"});
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"rpm", "boost"}, {"afr"}}));

  fakes_.prompter.yesNoAnswers = {true};
  choose({"Group", "Fuel", "Remove (1 gauges)"});
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"rpm", "boost"}}));
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
}

TEST_F(PageMenuTest, AnEmptyGroupGoesWithoutAQuestion) {
  showPages({page("Street", {group("Engine", {gauge("rpm")}), group("Spare")})});
  choose({"Group", "Spare", "Remove"});
  // An unscripted question would be answered No and the group would stay, so its removal also
  // shows that none was asked.
  EXPECT_TRUE(fakes_.prompter.asked.empty());
  ASSERT_EQ(pages()[0].groups.size(), 1u);
  EXPECT_EQ(pages()[0].groups[0].name, "Engine");
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
}

TEST_F(PageMenuTest, RenamingThePageSavesIt) {
  showPages(threePages(), 1);
  fakes_.prompter.textAnswers = {"Circuit"};
  choose({"Rename page"});
  // The prompt starts from the name of the page shown, the second one, not the first.
  EXPECT_EQ(fakes_.prompter.initialTexts, std::vector<std::string>{"Track"});
  EXPECT_EQ(pages()[1].name, "Circuit");
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
}

TEST_F(PageMenuTest, AMovedPageStaysSelected) {
  showPages(threePages(), 1);
  choose({"Move page right"});
  EXPECT_EQ(pages()[2].name, "Track");
  EXPECT_EQ(pages()[1].name, "Drag");
  // Track went from index 1 to 2, so the selected number has to go from 3 to 4 to stay on it.
  EXPECT_EQ(model_->state().page, 4);
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));

  // Two steps take it from index 2 to 0. Street and Drag each move one place right, and the
  // selection ends at 2.
  choose({"Move page left"});
  choose({"Move page left"});
  EXPECT_EQ(pages()[0].name, "Track");
  EXPECT_EQ(pages()[1].name, "Street");
  EXPECT_EQ(model_->state().page, 2);
}

TEST_F(PageMenuTest, DeletingAPageSelectsTheOneTakingItsNumberOrTheOneBefore) {
  struct Case {
    std::size_t pages;
    std::size_t shown;
    std::int64_t selectedAfter;
  };
  // The shown page has number index + 2. Of three pages, deleting index 2 turns number 4 into 3,
  // while index 0 or 1 keeps its 2 or 3. Deleting the only page turns 2 into 1.
  const Case cases[] = {{3, 2, 3},   // the last page: the one before
                        {3, 0, 2},   // another page: the same number, now the next page
                        {3, 1, 3},
                        {1, 0, 1}};  // the only page: the performance page
  for (const Case& c : cases) {
    std::vector<PageSpec> all;
    for (std::size_t i = 0; i < c.pages; ++i) all.push_back(page("P" + std::to_string(i)));
    showPages(all, c.shown);
    fakes_.prompter.yesNoAnswers = {true};
    choose({"Delete page"});
    EXPECT_EQ(pages().size(), c.pages - 1);
    // The names carry the original indexes, so this proves that the right page went and not merely
    // one of them.
    for (const PageSpec& left : pages()) EXPECT_NE(left.name, "P" + std::to_string(c.shown));
    EXPECT_EQ(model_->state().page, c.selectedAfter) << c.pages << " pages, deleting " << c.shown;
    EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
  }
}

TEST_F(PageMenuTest, AChoiceLeftFromAChangedPageDoesNothing) {
  showPages(threePages());
  // The menu is built once and its actions are kept; choose() would build it again and hide what
  // is tested here.
  QMenu& menu = opened();
  QAction* rename = menuItem(menu, {"Group", "Engine", "Rename"});
  QAction* remove = menuItem(menu, {"Group", "Engine", "Remove (2 gauges)"});
  QAction* deletePage = menuItem(menu, {"Delete page"});
  // The group goes, then another page is shown, before the old items are chosen.
  std::vector<PageSpec> changed = pages();
  // Fuel now stands where Engine was. A choice that remembered only the place would rename or
  // remove Fuel.
  changed[0].groups.erase(changed[0].groups.begin());
  model_->storePages(changed);
  // The answers are ready to go through with all three choices, so nothing but the missing
  // question keeps the pages unchanged.
  fakes_.prompter.textAnswers = {"Motor"};
  fakes_.prompter.yesNoAnswers = {true, true};
  rename->trigger();
  remove->trigger();
  // Track is shown now, so the item made for Street may delete neither page.
  model_->selectPage(3);
  deletePage->trigger();
  EXPECT_TRUE(fakes_.prompter.asked.empty());
  EXPECT_EQ(pages(), changed);
}

TEST_F(PageMenuTest, ThePickerAddsANumberGaugeAtTheEndOfItsGroup) {
  showPages(threePages());
  choose({"Add gauge to", "Engine"});
  GaugePicker* picker = menu_.picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->windowTitle(), QStringLiteral("Add a gauge to Engine"));
  const std::string before = pagesFile();

  picker->list().setCurrentRow(2);
  // Read before the click, because adding closes the picker. The test takes whatever key the third
  // row has and expects it after rpm and boost.
  const std::string key = *picker->selection();
  picker->addButton().click();
  EXPECT_EQ(menu_.picker(), nullptr);
  EXPECT_EQ(keysOf()[0], (std::vector<std::string>{"rpm", "boost", key}));
  const GaugeSpec& added = pages()[0].groups[0].gauges[2];
  EXPECT_EQ(added.style, "number");
  EXPECT_EQ(added.size, "small");
  EXPECT_EQ(added.color, "auto");
  EXPECT_NE(pagesFile(), before);
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));

  // A key already on the page is added again.
  choose({"Add gauge to", "Fuel"});
  // No row is chosen this time: the picker comes up with afr selected, which Fuel already holds.
  menu_.picker()->addButton().click();
  EXPECT_EQ(keysOf()[1], (std::vector<std::string>{"afr", "afr"}));
}

TEST_F(PageMenuTest, CancelAndEscapeCloseThePickerWithoutSaving) {
  showPages(threePages());
  const std::string before = pagesFile();
  choose({"Add gauge to", "Fuel"});
  ASSERT_NE(menu_.picker(), nullptr);
  menu_.picker()->cancelButton().click();
  EXPECT_EQ(menu_.picker(), nullptr);

  choose({"Add gauge to", "Fuel"});
  // A QPointer turns null if the picker is deleted while it closes, where a plain pointer would be
  // left dangling.
  QPointer<GaugePicker> picker = menu_.picker();
  ASSERT_NE(picker, nullptr);
  QTest::keyClick(picker, Qt::Key_Escape);
  // Read through the picker itself, so it must still exist right after the key press, although the
  // menu has already let go of it.
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(menu_.picker(), nullptr);
  menu_.addGauge("rpm");  // nothing is being picked any more
  EXPECT_EQ(pagesFile(), before);
}

TEST_F(PageMenuTest, ButtonShowsThreeDotsOnThePanel) {
  showPages(threePages());
  const QImage image = menu_.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, {1, 1}), "#263551");    // the border
  EXPECT_EQ(colorAt(image, {5, 5}), "#111a2c");    // the panel
  // The area is the middle of the 64 by 40 button: 20 pixels are left out at either side and 10
  // above and below, which keeps the border out of the count.
  EXPECT_GT(pixelsNear(image, QRect(20, 10, 24, 20), "#f0f7ff"), 4);  // the dots
}

}  // namespace
}  // namespace vantrel::test

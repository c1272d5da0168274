/*
 * Drives the gauge menu through clicks on its rows, or direct calls of its edits, and compares the
 * result with the model's pages and often with the text of the pages file. A test first shows its
 * pages, then builds the menu for a gauge id read back from the model, so the pages have to exist
 * before the menu. The menu's callback only raises a counter, which tells the choices that close
 * the menu from those that leave it open.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "model/PagesFile.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/UserPagesFixture.h"
#include "views/boards/GaugeMenu.h"
#include "views/boards/MenuRow.h"

namespace vantrel::test {
namespace {

class GaugeMenuTest : public UserPagesTest {
 protected:
  // The new menu replaces the one held before, so a reference from an earlier call dangles after
  // the next. The count in done_ carries on and is not reset here.
  GaugeMenu& menuFor(const QUuid& gauge, std::size_t pageIndex = 0) {
    menu_ = std::make_unique<GaugeMenu>(*model_, pageIndex, gauge, [this] { ++done_; });
    return *menu_;
  }
  QUuid idOf(std::size_t group, std::size_t gauge) const { return pages()[0].groups[group].gauges[gauge].id; }
  // The name is given without its check mark: "Number" finds the row that the outline lists as "✓
  // Number". The click lands 4 points from the right edge at mid-height, so a row 200 wide is hit
  // at x = 196. A missing row ends only this helper, and the calling test runs on.
  void click(const QString& row) {
    MenuRow* found = menu_->row(row);
    ASSERT_NE(found, nullptr) << row.toStdString();
    QTest::mouseClick(found, Qt::LeftButton, {}, QPoint(found->width() - 4, found->height() / 2));
  }

  std::unique_ptr<GaugeMenu> menu_;
  int done_ = 0;
};

// The rows below the title for a gauge left at its defaults, which is where the checks stand; "-"
// parts the sections.
const QStringList wordRows = {"STYLE", "✓ Number", "Bar", "Round", "-", "SIZE", "✓ Small", "Big", "-",
                              "COLOUR", "✓ Auto", "Cyan", "Pink", "White", "Green", "Amber", "Red", "-"};

TEST_F(GaugeMenuTest, OneGroupEndsWithRemoveRightAfterTheColours) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  GaugeMenu& menu = menuFor(idOf(0, 0));
  // Taken from the model, so the test does not depend on the wording of the channel's title.
  const QString title = QString::fromStdString(model_->channelTitle("rpm").title).toUpper();
  EXPECT_EQ(menu.outline(), QStringList{title} + wordRows + QStringList{"Remove gauge"});
  EXPECT_EQ(menu.width(), 260);
}

TEST_F(GaugeMenuTest, MoveToGroupListsTheOtherGroupsInOrder) {
  showPages({page("Street", {group("Engine", {gauge("rpm")}), group("Fuel", {gauge("afr", "round", "big", "pink")}),
                             group("Oil")})});
  GaugeMenu& menu = menuFor(idOf(1, 0));
  const QStringList outline = menu.outline();
  ASSERT_GE(outline.size(), 6);
  // The last five rows: Fuel, which holds the gauge, is not offered, while Oil is, though it is
  // empty.
  EXPECT_EQ(outline.mid(outline.size() - 5), (QStringList{"MOVE TO GROUP", "Engine", "Oil", "-", "Remove gauge"}));
  EXPECT_TRUE(outline.contains("✓ Round"));
  EXPECT_TRUE(outline.contains("✓ Big"));
  EXPECT_TRUE(outline.contains("✓ Pink"));
  EXPECT_FALSE(outline.contains("✓ Auto"));
}

TEST_F(GaugeMenuTest, AColourRewritesItsLineAndTheMenuStaysOpen) {
  showPages({page("Street", {group("Engine", {gauge("rpm", "round", "big")})})});
  GaugeMenu& menu = menuFor(idOf(0, 0));
  click("Amber");
  EXPECT_EQ(done_, 0);
  // The line breaks at both ends pin the whole line, so a word more or less on it fails.
  EXPECT_NE(pagesFile().find("\n    gauge rpm round big amber\n"), std::string::npos) << pagesFile();
  EXPECT_TRUE(menu.outline().contains("✓ Amber"));
  EXPECT_FALSE(menu.outline().contains("✓ Auto"));
  const QUuid id = idOf(0, 0);
  EXPECT_EQ(pages()[0].groups[0].gauges[0],
            (GaugeSpec{.id = id, .key = "rpm", .style = "round", .size = "big", .color = "amber"}));

  click("Bar");
  click("Small");
  // The id is the one read before these two clicks, so style and size change in place and the
  // earlier amber survives them.
  EXPECT_EQ(pages()[0].groups[0].gauges[0],
            (GaugeSpec{.id = id, .key = "rpm", .style = "bar", .size = "small", .color = "amber"}));
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
}

TEST_F(GaugeMenuTest, TheCheckedChoiceRewritesTheFileAllTheSame) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  const std::filesystem::path file = home_.path() / "Documents/Vantrel Log/pages.txt";
  // With the file gone, only a write made by the click can bring it back; a menu that skipped an
  // unchanged choice would fail.
  std::filesystem::remove(file);
  menuFor(idOf(0, 0));
  click("Number");
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
  EXPECT_EQ(done_, 0);
}

TEST_F(GaugeMenuTest, AMoveLandsLastInTheTargetAndClosesTheMenu) {
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("boost")}), group("Fuel", {gauge("afr")})})});
  // A copy from before the move, to show that the id and the look travel with the gauge.
  const GaugeSpec moved = pages()[0].groups[0].gauges[0];
  menuFor(moved.id);
  click("Fuel");
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"boost"}, {"afr", "rpm"}}));
  EXPECT_EQ(pages()[0].groups[1].gauges[1], moved);
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
}

TEST_F(GaugeMenuTest, GroupsOfOneNameEachTakeTheGaugeToThemselves) {
  showPages({page("Street", {group("Engine", {gauge("rpm")}), group("Spare"), group("Spare")})});
  GaugeMenu& menu = menuFor(idOf(0, 0));
  EXPECT_EQ(menu.outline().count("Spare"), 2);
  // The second of them is the one the layout holds last.
  MenuRow* second = nullptr;
  for (MenuRow* row : menu.findChildren<MenuRow*>()) {
    if (row->text() == "Spare") second = row;
  }
  ASSERT_NE(second, nullptr);
  // Clicked directly, as the name alone cannot tell the two rows apart. The gauge must reach the
  // third group and leave the first "Spare" empty.
  second->click();
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{}, {}, {"rpm"}}));
}

TEST_F(GaugeMenuTest, RemovingAGroupsOnlyGaugeLeavesTheGroup) {
  showPages({page("Street", {group("Engine", {gauge("rpm")}), group("Fuel", {gauge("afr")})})});
  menuFor(idOf(0, 0));
  click("Remove gauge");
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{}, {"afr"}}));
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
  EXPECT_EQ(model_->state().page, 2);
}

TEST_F(GaugeMenuTest, AnUnknownKeyIsHeadedInCapitals) {
  showPages({page("Street", {group("Engine", {gauge("xyz")})})});
  EXPECT_EQ(menuFor(idOf(0, 0)).outline().front(), QStringLiteral("XYZ (UNKNOWN)"));
}

TEST_F(GaugeMenuTest, AGaugeGoneMeanwhileMakesTheEditsDoNothing) {
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("boost")}), group("Fuel")})});
  const QUuid gone = idOf(0, 0);
  GaugeMenu& menu = menuFor(gone);
  // Fetched while the gauge still exists, since the outline is empty once it is gone. The row
  // object itself has to outlive that change for the click below.
  MenuRow* amber = menu.row("Amber");
  ASSERT_NE(amber, nullptr);

  // Another view removes the gauge before the old row is clicked.
  std::vector<PageSpec> changed = pages();
  changed[0].groups[0].gauges.erase(changed[0].groups[0].gauges.begin());
  model_->storePages(changed);
  // Read after the removal is stored, so a difference at the end can come only from the four edits
  // below.
  const std::string file = pagesFile();
  EXPECT_TRUE(menu.outline().isEmpty());
  amber->click();
  menu.setStyle("round");
  // The target group does exist, so the missing gauge is the only reason for the move to do
  // nothing.
  menu.moveToGroup(pages()[0].groups[1].id);
  menu.removeGauge();
  EXPECT_EQ(pages(), changed);
  EXPECT_EQ(pagesFile(), file);
  EXPECT_EQ(done_, 0);
}

TEST_F(GaugeMenuTest, APageIndexNamingNoPageShowsAnEmptyMenu) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  // The gauge id is valid and only the page index is wrong, so the menu must not find the gauge on
  // another page by its id.
  GaugeMenu& menu = menuFor(idOf(0, 0), 3);
  EXPECT_TRUE(menu.outline().isEmpty());
  menu.removeGauge();
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"rpm"}}));
}

TEST_F(GaugeMenuTest, RowsShowTheirCheckAndHover) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  GaugeMenu& menu = menuFor(idOf(0, 0));
  menu.show();
  MenuRow& number = *menu.row("Number");
  MenuRow& bar = *menu.row("Bar");
  // Sent straight to the row, so the hover does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&bar, &enter);
  EXPECT_TRUE(bar.hover());
  const QImage image = menu.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, bar.geometry().topLeft() + QPointF(2, 2)), "#263551");     // hovered
  EXPECT_EQ(colorAt(image, number.geometry().topLeft() + QPointF(2, 2)), "#111a2c");  // not
  // The check area is in the row's own coordinates, so it is shifted by the row's position to
  // match the image of the whole menu, then widened to whole pixels.
  EXPECT_GT(pixelsNear(image, number.checkArea().translated(number.pos()).toAlignedRect(), "#46e6e0"), 3);
  EXPECT_EQ(pixelsNear(image, bar.checkArea().translated(bar.pos()).toAlignedRect(), "#46e6e0"), 0);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&bar, &leave);
  EXPECT_FALSE(bar.hover());
}

}  // namespace
}  // namespace vantrel::test

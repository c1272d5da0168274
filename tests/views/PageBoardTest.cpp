/*
 * Tests the board that lays out one user page as numbered headings and gauge tiles, and that
 * handles drags and clicks on them. A test gives its pages to the model, then builds the board for
 * the page selected at that moment. Tiles are looked up by gauge id, read from the model at each
 * call, so a lookup after a move finds the gauge now at that position. Edits made by a drop or a
 * menu choice are checked in the model, in the saved file and on the board. The gallery tests save
 * pictures.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include "model/PagesFile.h"
#include "support/app/DropEvents.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/UserPagesFixture.h"
#include "views/boards/BoardTile.h"
#include "views/boards/DialTileView.h"
#include "views/boards/GaugeMenu.h"
#include "views/boards/MainBoard.h"
#include "views/boards/MenuRow.h"
#include "views/boards/PageBoard.h"
#include "views/boards/PageMenu.h"
#include "views/boards/TileView.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel::test {
namespace {

using namespace Shade;

// The board is built on demand, because its page has to exist first. It uses the inherited model_,
// which outlives board_.
class PageBoardTest : public UserPagesTest {
 protected:
  PageBoard& board(int width = 1280, int height = 800) {
    // Needs a user page to be selected, since the page index is read without a fallback. A second
    // call replaces the board, and references to the old one or its tiles end there.
    board_ = std::make_unique<PageBoard>(*model_, *model_->pageIndex());
    board_->resize(width, height);
    board_->grab();  // a hidden widget gets its resize when it is drawn
    return *board_;
  }
  // Looks at the first page only, and at the model as it is now: after a drop, the same two
  // numbers can give another gauge's id.
  QUuid idOf(std::size_t group, std::size_t gauge) const { return pages()[0].groups[group].gauges[gauge].id; }
  BoardTile& placeOf(std::size_t group, std::size_t gauge) const {
    BoardTile* place = board_->place(idOf(group, gauge));
    EXPECT_NE(place, nullptr);
    return *place;
  }
  /// Drags `data` over the gauge's place and drops it there; whether the drop was taken.
  static bool drop(BoardTile& place, const QMimeData& data) { return dropOn(place, data); }
  static std::unique_ptr<QMimeData> text(const QString& payload) { return textPayload(payload); }
  static QString textColour(const SectionTitle& title) { return title.palette().color(QPalette::WindowText).name(); }

  std::unique_ptr<PageBoard> board_;
};

TEST_F(PageBoardTest, HeadingsAreNumberedAndAlternateCyanAndPink) {
  std::vector<GroupSpec> groups;
  // Ten groups reach the first two-digit number, so both "01" with its leading zero and "10" are
  // covered.
  for (int i = 1; i <= 10; ++i) groups.push_back(group("g" + std::to_string(i), {gauge("rpm")}));
  groups[0].name = "Engine";
  // This group loses its one gauge, which leaves 9 tiles for 10 headings.
  groups[1].gauges.clear();
  showPages({page("Street", groups)});
  PageBoard& b = board();
  ASSERT_EQ(b.titles().size(), 10u);
  EXPECT_EQ(b.titles()[0]->text(), QStringLiteral("01   /   ENGINE"));
  EXPECT_EQ(b.titles()[1]->text(), QStringLiteral("02   /   G2   -   EMPTY: ADD GAUGES FROM THE  ...  MENU"));
  EXPECT_EQ(b.titles()[9]->text(), QStringLiteral("10   /   G10"));
  // Counting starts at 0 here, so heading 01 is cyan and heading 02 pink.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(textColour(*b.titles()[i]), i % 2 == 0 ? cyan : pink) << i;
  EXPECT_EQ(b.placeCount(), 9u);
  // The empty group takes no room beyond its heading.
  EXPECT_EQ(b.titles()[2]->y(), b.titles()[1]->geometry().bottom() + 1);
}

TEST_F(PageBoardTest, APageWithoutGroupsShowsOnlyTheHint) {
  showPages({page("Street")});
  PageBoard& b = board();
  // The hint is listed among the titles, so a page without groups has one title, not none.
  ASSERT_EQ(b.titles().size(), 1u);
  EXPECT_EQ(b.titles()[0]->text(),
            QStringLiteral("THIS PAGE IS EMPTY   -   THE  ...  MENU BY THE TABS ADDS A GROUP, THEN GAUGES TO IT"));
  EXPECT_EQ(textColour(*b.titles()[0]), dim);
  EXPECT_EQ(b.placeCount(), 0u);
}

TEST_F(PageBoardTest, EachStyleGetsItsTileAndHeight) {
  showPages({page("Street", {group("Engine", {gauge("rpm", "number", "small"), gauge("boost", "bar", "small"),
                                              gauge("afr", "round", "small"), gauge("rpm", "number", "big"),
                                              gauge("boost", "bar", "big", "amber"), gauge("afr", "round", "big")})})});
  PageBoard& b = board();
  const double room = b.room();
  // A column is a sixth of the room for a small tile and a quarter for a big one, less a gap of 8,
  // cut to whole pixels. With a room of 1250 that is 208.3 - 8 = 200 and 312.5 - 8 = 304.
  const int small = static_cast<int>(room / 6 - 8);  // 1250 gives six small columns
  const int big = static_cast<int>(room / 4 - 8);
  struct Case {
    std::size_t gauge;
    bool dial;
    QSize size;
  };
  // The gauges run number, bar, round, first small and then big. Only the round ones become dials.
  // Small number and bar tiles differ in height, while the big ones share 120.
  const Case cases[] = {{0, false, {small, 78}}, {1, false, {small, 100}}, {2, true, {small, 160}},
                        {3, false, {big, 120}},  {4, false, {big, 120}},   {5, true, {big, 230}}};
  for (const Case& c : cases) {
    QWidget& view = placeOf(0, c.gauge).content();
    EXPECT_EQ(qobject_cast<DialTileView*>(&view) != nullptr, c.dial) << c.gauge;
    EXPECT_EQ(view.size(), c.size) << c.gauge;
  }
  // The unchecked casts from here on rely on the loop above, which established which tiles are
  // dials.
  const auto& bar = static_cast<TileView&>(placeOf(0, 1).content()).fields();
  EXPECT_TRUE(bar.bar);
  EXPECT_FALSE(bar.big);
  EXPECT_FALSE(static_cast<TileView&>(placeOf(0, 0).content()).fields().bar);
  const auto& bigBar = static_cast<TileView&>(placeOf(0, 4).content()).fields();
  EXPECT_TRUE(bigBar.big);
  EXPECT_EQ(bigBar.s.accent, Theme::amber);
  EXPECT_TRUE(static_cast<DialTileView&>(placeOf(0, 5).content()).fields().big);

  // Three small and two big fill the first row exactly (3 × room/6 + 2 × room/4); the tiles stand
  // on the row's top, and the next row starts under the tallest of them.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(placeOf(0, i).y(), placeOf(0, 0).y()) << i;
  EXPECT_EQ(placeOf(0, 1).x(), placeOf(0, 0).x() + small + 8);
  EXPECT_EQ(placeOf(0, 4).x(), placeOf(0, 3).x() + big + 8);
  // The first five tiles use up the row, so the sixth goes back to the left edge.
  EXPECT_EQ(placeOf(0, 5).x(), placeOf(0, 0).x());
  // 160 is the height of the small dial, the tallest tile of the first row although the big ones
  // beside it are wider. The gap between rows is 8, as between columns.
  EXPECT_EQ(placeOf(0, 5).y(), placeOf(0, 0).y() + 160 + 8);
}

TEST_F(PageBoardTest, TilesShowTheChannelsOwnTitle) {
  // "xyz" is no channel the model knows, so its tile falls back to the bare key with a note.
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("xyz")})})});
  PageBoard& b = board();
  (void)b;
  EXPECT_EQ(static_cast<TileView&>(placeOf(0, 0).content()).fields().s.caption, model_->channelTitle("rpm").title);
  EXPECT_EQ(static_cast<TileView&>(placeOf(0, 1).content()).fields().s.caption, "xyz (unknown)");
}

TEST_F(PageBoardTest, ADragCarriesTheIdInCapitals) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  board();
  const QString payload = placeOf(0, 0).payload;
  // The anchors matter: they rule out the braces that QUuid writes by default, and text before or
  // after the id.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                  .match(payload)
                  .hasMatch())
      << payload.toStdString();
  EXPECT_EQ(QUuid::fromString(payload), idOf(0, 0));
}

TEST_F(PageBoardTest, AGaugeDroppedOnAnotherGroupsGaugeMovesThere) {
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("boost")}), group("Fuel", {gauge("afr")})})});
  board();
  const QString dragged = placeOf(0, 0).payload;
  // The dragged gauge goes in front of the one it is dropped on: rpm dropped on afr gives {rpm,
  // afr}, and Engine keeps boost.
  EXPECT_TRUE(drop(placeOf(1, 0), *text(dragged)));
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"boost"}, {"rpm", "afr"}}));
  // The file must already match the model, so the drop itself saves.
  EXPECT_EQ(pagesFile(), PagesFile::pagesText(pages()));
  // The board shows the new order at once.
  EXPECT_EQ(board_->placeCount(), 3u);
  // The position now belongs to the moved gauge, and the equal payload shows that it kept its id.
  EXPECT_EQ(placeOf(1, 0).payload, dragged);
  EXPECT_EQ(board_->hover(), std::nullopt);
}

TEST_F(PageBoardTest, ADropThatIsNoGaugeIdIsRefused) {
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("boost")})})});
  board();
  const std::string before = pagesFile();
  const std::vector<PageSpec> pagesBefore = pages();
  // QUuid would read an id in braces, so refusing the last payload takes a stricter check of the
  // text than a successful parse.
  for (const QString& payload : {QStringLiteral("rpm"), QStringLiteral(""), QStringLiteral("not-a-uuid-at-all-but-36-characters"),
                                 QStringLiteral("{") + placeOf(0, 0).payload + QStringLiteral("}")}) {
    EXPECT_FALSE(drop(placeOf(0, 1), *text(payload))) << payload.toStdString();
  }
  // Data without a text format at all is a separate case from empty text.
  auto none = std::make_unique<QMimeData>();
  EXPECT_FALSE(drop(placeOf(0, 1), *none));
  // An id of no gauge here is taken, and changes nothing.
  EXPECT_TRUE(drop(placeOf(0, 1), *text(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())));
  // Compared after the whole series, so neither a refused drop nor the accepted stray id may have
  // touched the model or the file.
  EXPECT_EQ(pages(), pagesBefore);
  EXPECT_EQ(pagesFile(), before);
}

TEST_F(PageBoardTest, ADragHeldOverAGaugeLightsIt) {
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("boost", "round")})})});
  board();
  BoardTile& over = placeOf(0, 1);
  // The drag event keeps only a pointer to the data, so this owner has to live until the event has
  // been handled.
  auto data = text(placeOf(0, 0).payload);
  QDragEnterEvent enter(over.rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // The event goes straight to the tile and is handled before sendEvent returns, so the highlight
  // can be checked at once.
  QCoreApplication::sendEvent(&over, &enter);
  EXPECT_EQ(board_->hover(), idOf(0, 1));
  // The board's record and the tile's own flag must agree. The gauge dragged over is round, so its
  // tile is a dial; the dragged one stays unlit.
  EXPECT_TRUE(static_cast<DialTileView&>(over.content()).fields().hover);
  EXPECT_FALSE(static_cast<TileView&>(placeOf(0, 0).content()).fields().hover);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&over, &leave);
  EXPECT_EQ(board_->hover(), std::nullopt);
  EXPECT_FALSE(static_cast<DialTileView&>(over.content()).fields().hover);
}

TEST_F(PageBoardTest, AClickOpensTheGaugesMenuUnderIt) {
  // The empty group is there to give the menu somewhere to move the gauge.
  showPages({page("Street", {group("Engine", {gauge("rpm"), gauge("boost")}), group("Fuel")})});
  PageBoard& b = board();
  // The board is shown because the click opens a real window, whose visibility and place on the
  // screen are checked.
  b.show();
  BoardTile& place = placeOf(0, 1);
  QTest::mouseClick(&place, Qt::LeftButton, {}, place.rect().center());
  EXPECT_EQ(b.menuFor(), idOf(0, 1));
  ASSERT_NE(b.menu(), nullptr);
  ASSERT_NE(b.popover(), nullptr);
  EXPECT_TRUE(b.popover()->isVisible());
  EXPECT_TRUE(b.popover()->windowFlags().testFlag(Qt::Popup));
  // The menu overlaps the tile by 4 pixels: under a tile 78 high it starts 74 below the tile's
  // top.
  EXPECT_EQ(b.popover()->y(), place.mapToGlobal(QPoint(0, place.height() - 4)).y());

  // A new colour keeps it open; a move closes it.
  b.menu()->row("Cyan")->click();
  EXPECT_NE(b.popover(), nullptr);
  EXPECT_EQ(b.menuFor(), idOf(0, 1));
  // A row with another group's name moves the gauge there, so boost leaves Engine for Fuel.
  b.menu()->row("Fuel")->click();
  EXPECT_EQ(b.menuFor(), std::nullopt);
  EXPECT_EQ(b.popover(), nullptr);
  EXPECT_EQ(keysOf(), (std::vector<std::vector<std::string>>{{"rpm"}, {"boost"}}));
}

TEST_F(PageBoardTest, AClickOutsideClosesTheMenu) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})})});
  PageBoard& b = board();
  b.show();
  b.openMenu(idOf(0, 0));
  // Closing may delete the popover. A QPointer then turns null, and the check below accepts either
  // a deleted or a hidden one.
  QPointer<QWidget> popover = b.popover();
  ASSERT_NE(popover, nullptr);
  // An open popup receives clicks made outside it as well, with coordinates relative to itself, so
  // (-40, -40) is a point beyond its top left corner.
  QTest::mouseClick(popover->windowHandle(), Qt::LeftButton, {}, QPoint(-40, -40));
  EXPECT_FALSE(popover && popover->isVisible());
  EXPECT_EQ(b.menuFor(), std::nullopt);
}

TEST_F(PageBoardTest, TheLogSectionShowsTheSelectedUserPage) {
  showPages({page("Street", {group("Engine", {gauge("rpm")})}), page("Track")});
  // Numbers 0 and 1 are built-in pages and user pages start at 2, so number 3 is the second user
  // page, index 1.
  model_->selectPage(0);
  LogRootView root(*model_);
  // Asks for the content anew each time, because choosing another page can replace the view.
  const auto pageBoard = [&root] { return qobject_cast<PageBoard*>(&root.content()); };
  EXPECT_EQ(pageBoard(), nullptr);
  EXPECT_TRUE(qobject_cast<MainBoard*>(&root.content()));
  model_->selectPage(3);
  ASSERT_NE(pageBoard(), nullptr);
  EXPECT_EQ(pageBoard()->index(), 1u);
  model_->selectPage(1);
  EXPECT_EQ(pageBoard(), nullptr);

  // Deleting the page shown moves to the one before it.
  model_->selectPage(3);
  PageMenu menu(*model_);
  // Deleting asks first, and without a scripted yes the page would stay.
  fakes_.prompter.yesNoAnswers = {true};
  menu.deletePage();
  ASSERT_NE(pageBoard(), nullptr);
  EXPECT_EQ(pageBoard()->index(), 0u);
}

// A user page with every kind of gauge, its menu open, as one picture.
TEST_F(PageBoardTest, Gallery) {
  showPages({page("Street", {group("Engine", {gauge("rpm", "round", "big"), gauge("boost", "bar", "big"),
                                              gauge("coolant", "number", "big", "green"), gauge("afr", "round", "small"),
                                              gauge("intake_temp", "bar", "small", "cyan"), gauge("maf", "number", "small")}),
                             group("Fuel", {gauge("afr", "number", "small", "pink"), gauge("inj_pw", "bar", "small")}),
                             group("Spare")})});
  PageBoard& b = board(1280, 800);
  b.show();
  b.openMenu(idOf(0, 1));
  QImage image = b.grab().toImage();
  {
    // The popover is a window of its own and missing from the board's picture, so it is painted in
    // at its place. The inner block ends the painter before the image is used again.
    QPainter painter(&image);
    painter.drawPixmap(b.mapFromGlobal(b.popover()->pos()), b.popover()->grab());
  }
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, {3, 3}), "#090d1b");
  EXPECT_GT(pixelsNear(image, b.titles()[0]->geometry(), cyan), 20);
  EXPECT_GT(pixelsNear(image, b.titles()[1]->geometry(), pink), 20);
}

TEST_F(PageBoardTest, GalleryOfThePageMenu) {
  showPages({page("Street", {group("Engine", {gauge("rpm")}), group("Fuel")}), page("Track")});
  PageMenu menu(*model_);
  menu.show();
  // buildMenu is not called here: popup() announces the menu as a user's click would, and the
  // items are looked up after that.
  menu.pullDown().popup(menu.mapToGlobal(QPoint(0, menu.height())));
  QMenu* groups = menuItem(menu.pullDown(), {"Group"})->menu();
  const QImage image = menu.pullDown().grab().toImage();
  saveScreenshot(image);
  EXPECT_GT(image.width(), 0);
  EXPECT_NE(groups, nullptr);
  // Closed by hand, so that the popup is not still open when the test ends.
  menu.pullDown().hide();
}

}  // namespace
}  // namespace vantrel::test

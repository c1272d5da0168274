/*
 * Drives a MainBoard over an AppModel whose state the tests write directly, then reads back its
 * titles, tiles, geometry and grabbed pixels. A test that needs its own data writes it through
 * state() or setOrder(), announces it with changed(), and then reads a board. Drags are played as
 * Qt events sent to the board's places, and their outcome is read from the model's order and the
 * layout file in the temporary HOME. The last test opens a whole window instead and lets the
 * simulator feed the board.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>

#include "model/AppModel.h"
#include "model/SuiteModels.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/DropEvents.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "support/app/WindowTest.h"
#include "views/boards/BoardTile.h"
#include "views/boards/MainBoard.h"
#include "views/shell/LogRootView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/SuiteShell.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel::test {
namespace {

using namespace Shade;

// A board over a model in a fresh HOME.
class BoardTest : public testing::Test {
 protected:
  BoardTest() : model_(std::make_unique<AppModel>(fakes_.services())) {}

  // Writable access to the model's own state. Writing here emits nothing, so a test has to emit
  // changed() itself with the aspect it touched.
  AppModel::State& state() { return AppModelProbe::state(*model_); }
  void setOrder(std::vector<std::string> order) {
    state().order = std::move(order);
    emit model_->changed(AppModel::Aspect::board);
  }
  // Distinct made-up keys: keys(3) gives k0, k1, k2, and keys(0) gives an empty order.
  static std::vector<std::string> keys(int count) {
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i) all.push_back("k" + std::to_string(i));
    return all;
  }
  // Replaces the fixture's board, so a reference from an earlier call is dead after the next one.
  // drop() dereferences board_ and therefore needs a call to this first.
  MainBoard& board(int width = 1280, int height = 700) {
    board_ = std::make_unique<MainBoard>(*model_);
    board_->resize(width, height);
    board_->grab();  // a hidden widget gets its resize when it is drawn
    return *board_;
  }
  // Sends a drag over place `index` and drops `data` there; whether the drop was accepted.
  bool drop(std::size_t index, const QMimeData& data) { return dropOn(board_->place(index), data); }
  static std::unique_ptr<QMimeData> text(const QString& key) { return textPayload(key); }
  std::filesystem::path layoutFile() const { return home_.path() / "Documents/Vantrel Log/layout.txt"; }

  // The member order matters: HOME is redirected before the services and the model are built, and
  // the board, which is built on *model_, is destroyed before the model.
  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<MainBoard> board_;
};

TEST_F(BoardTest, SectionsFollowTheLengthOfTheOrder) {
  struct Case {
    int count;
    std::vector<bool> titles;
  };
  // The counts sit on the section limits: the first two sections take four tiles each and the
  // third takes the rest. Four keys show one title and five show two; eight still show two and
  // nine show three. The first title stays even on an empty board.
  const Case cases[] = {{0, {true, false, false}},
                        {4, {true, false, false}},
                        {5, {true, true, false}},
                        {8, {true, true, false}},
                        {9, {true, true, true}}};
  for (const Case& c : cases) {
    setOrder(keys(c.count));
    MainBoard& b = board();
    EXPECT_EQ(b.tileCount(), static_cast<std::size_t>(c.count));
    for (int section = 0; section < 3; ++section) {
      EXPECT_EQ(b.title(section).isVisibleTo(&b), c.titles[section]) << c.count << " keys, section " << section;
    }
  }
  // The model still holds the nine keys of the last case, so places 0 to 7 are the big tiles and
  // place 8 stands alone in the third section.
  MainBoard& b = board();
  EXPECT_EQ(b.title(0).text(), QStringLiteral("01   /   BOARD"));
  EXPECT_EQ(b.title(1).text(), QStringLiteral("02   /   BOARD"));
  EXPECT_EQ(b.title(2).text(), QStringLiteral("03   /   CHANNELS"));
  EXPECT_EQ(b.tile(4).height(), 120);
  EXPECT_TRUE(b.tile(4).fields().big);
  EXPECT_TRUE(b.tile(4).fields().bar);
  EXPECT_EQ(b.tile(8).height(), 78);  // the one small tile
  EXPECT_FALSE(b.tile(8).fields().big);
  EXPECT_FALSE(b.tile(8).fields().bar);
  EXPECT_GT(b.title(1).y(), b.place(3).geometry().bottom());
  EXPECT_GT(b.title(2).y(), b.place(7).geometry().bottom());
  EXPECT_GT(b.place(8).y(), b.title(2).geometry().bottom());
}

TEST_F(BoardTest, SmallTilesStandAsManyToARowAsTheRoomAllows) {
  // Eight keys fill the two big sections. The twenty left over make more than one row even at
  // eight columns, so place(8 + columns) exists in each case below.
  setOrder(keys(8 + 20));
  // The room is the width less 30.
  const std::tuple<int, int, int> cases[] = {{924 + 30, 4, 924 / 4 - 8}, {925 + 30, 5, 925 / 5 - 8},
                                             {1480 + 30, 8, 1480 / 8 - 8}};
  // A small tile's cell is at least 185 wide. Room 924 is one short of five cells and gives four
  // columns of 231, so tiles of 223; room 925 gives five of 185, so tiles of 177; room 1480 gives
  // eight of 185.
  for (const auto& [width, columns, tileWidth] : cases) {
    MainBoard& b = board(width);
    EXPECT_DOUBLE_EQ(b.room(), width - 30);
    EXPECT_EQ(b.tile(8).width(), tileWidth) << width;
    // Big tiles stay four to a row whatever the room, with the fraction cut off: 925 / 4 - 8 =
    // 223.25 gives 223.
    EXPECT_EQ(b.tile(0).width(), static_cast<int>((width - 30) / 4.0 - 8)) << width;
    EXPECT_EQ(b.place(8 + columns - 1).y(), b.place(8).y()) << width;
    EXPECT_GT(b.place(8 + columns).y(), b.place(8).y()) << width;
    EXPECT_EQ(b.place(8 + columns).x(), b.place(8).x()) << width;
    // The 8 taken off each tile's width is the gap to its neighbour.
    EXPECT_EQ(b.place(9).x() - b.place(8).x(), tileWidth + 8) << width;
  }
  // A width of 20 leaves a room of -10, where the division would give a negative tile width; the
  // width stops at 1.
  MainBoard& narrow = board(20);
  EXPECT_EQ(narrow.tile(0).width(), 1);
  EXPECT_EQ(narrow.tile(8).width(), 1);
}

TEST_F(BoardTest, ATileDroppedOnAnotherTakesItsPlaceAndTheLayoutIsSaved) {
  MainBoard& b = board();
  const std::vector<std::string> before = state().order;
  // The order here is the one the model starts with, and the drop goes to place 9, so ten keys are
  // needed.
  ASSERT_GE(before.size(), 10u);
  EXPECT_TRUE(drop(9, *text(QString::fromStdString(before[0]))));

  std::vector<std::string> expected = before;
  // The dragged key is taken out first and then inserted at the target's old index. With a to j,
  // dropping a on j gives b to j, then a: the removal moves j to index 8, so the key lands behind
  // it.
  expected.erase(expected.begin());
  expected.insert(expected.begin() + 9, before[0]);
  EXPECT_EQ(model_->state().order, expected);
  std::string file;
  for (const std::string& key : expected) file += key + "\n";
  EXPECT_EQ(home_.folder().read("Documents/Vantrel Log/layout.txt"), file);
  // The test emits nothing after the drop, so the board must follow the new order by itself.
  EXPECT_EQ(b.place(9).payload, QString::fromStdString(before[0]));
  EXPECT_EQ(b.tile(9).fields().s.caption, b.fieldsFor(before[0], false).s.caption);
  // Qt sends no leave event after a drop, so the highlight has to go out with the drop.
  EXPECT_FALSE(b.tile(9).fields().hover);
}

TEST_F(BoardTest, ADropOfTheTilesOwnKeyOrOfNothingIsRefused) {
  board();
  const std::vector<std::string> before = state().order;
  // Three refusals follow: the place's own key, data without text, and an empty text.
  EXPECT_FALSE(drop(3, *text(QString::fromStdString(before[3]))));
  QMimeData nothing;
  nothing.setData("application/octet-stream", "rpm");
  EXPECT_FALSE(drop(3, nothing));
  EXPECT_FALSE(drop(3, *text(QString())));
  EXPECT_EQ(model_->state().order, before);
  // The HOME is fresh, so a file here would mean that a refused drop had saved the layout.
  EXPECT_FALSE(std::filesystem::exists(layoutFile()));
}

TEST_F(BoardTest, AHeldDragLightsTheTileUnderItOnly) {
  MainBoard& b = board();
  const auto data = text(QStringLiteral("rpm"));
  const auto enter = [&](std::size_t index) {
    // The event holds a bare pointer to the data, which is why `data` lives outside the lambda for
    // the whole test.
    QDragEnterEvent event(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&b.place(index), &event);
  };
  const auto leave = [&](std::size_t index) {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(&b.place(index), &event);
  };
  enter(2);
  EXPECT_TRUE(b.tile(2).fields().hover);
  EXPECT_FALSE(b.tile(1).fields().hover);
  const QImage image = b.tile(2).grab().toImage();
  saveScreenshot(image);
  // Halfway down the 120 high tile, the two leftmost columns show that the highlight's edge is at
  // least two pixels wide.
  EXPECT_EQ(colorAt(image, {0, 60}), cyan);
  EXPECT_EQ(colorAt(image, {1, 60}), cyan);

  leave(2);
  EXPECT_FALSE(b.tile(2).fields().hover);

  // A late leave of a tile the drag has already left for another keeps the other lit.
  enter(3);
  b.place(2).onHover(false);
  EXPECT_TRUE(b.tile(3).fields().hover);
  leave(3);
  EXPECT_FALSE(b.tile(3).fields().hover);
}

TEST_F(BoardTest, WhileLiveATileShowsItsRolesAliasButMovesItsLayoutKey) {
  setOrder({"rpm", "boost", "fbk", "fkl_ext", "dam_ext"});
  state().status.phase.kind = LoggerEngine::Phase::Kind::live;
  // The order names fbk but the supported set holds fb_knock, so tile 2 has to take its caption
  // from the alias and still count as enabled.
  state().supported = {"rpm", "fb_knock"};
  emit model_->changed(AppModel::Aspect::status);
  MainBoard& b = board();
  EXPECT_EQ(b.tile(2).fields().s.caption, model_->channelTitle("fb_knock").title);
  EXPECT_NE(b.tile(2).fields().s.caption, model_->channelTitle("fbk").title);
  EXPECT_FALSE(b.tile(2).fields().s.disabled);
  // The payload stays the layout key. If it were the alias, the drop below would put fb_knock into
  // the stored order.
  EXPECT_EQ(b.place(2).payload, QStringLiteral("fbk"));
  EXPECT_EQ(b.tile(0).fields().s.caption, "Engine speed");

  EXPECT_TRUE(drop(0, *text(b.place(2).payload)));
  EXPECT_EQ(model_->state().order, (std::vector<std::string>{"fbk", "rpm", "boost", "fkl_ext", "dam_ext"}));
}

TEST_F(BoardTest, ADangerTileFlashesWithThePhaseAndItsDragPreviewAlways) {
  setOrder({"rpm", "boost"});
  state().sample = Sample{1.0, {{"rpm", 7900}, {"boost", 10}}, true};
  // The danger set is written directly, so the test does not depend on how the model judges the
  // sample's values.
  state().ext.dangerNow = {"rpm"};
  state().flashOn = false;
  emit model_->changed(AppModel::Aspect::display);
  MainBoard& b = board();
  EXPECT_TRUE(b.tile(0).fields().s.danger);
  // A spot near the right edge at mid-height, where the tile's background colour is expected to
  // show.
  const QPointF blank(b.tile(0).width() - 6, 60);
  EXPECT_EQ(colorAt(b.tile(0).grab().toImage(), blank), panel);

  // The preview: flashing and hovered, at 0.8 opacity.
  const QImage steadyPreview = b.place(0).preview().toImage();
  // Checks one preview pixel, with colour and opacity apart. The margin of 2 absorbs the rounding
  // that comes with storing a translucent colour in 8 bits.
  const auto previewedAs = [&steadyPreview](QPointF at, const char* name) {
    const QColor seen = steadyPreview.pixelColor(at.toPoint());
    const QColor wanted(name);
    EXPECT_NEAR(seen.alphaF(), 0.8, 0.01);
    EXPECT_NEAR(seen.red(), wanted.red(), 2);
    EXPECT_NEAR(seen.green(), wanted.green(), 2);
    EXPECT_NEAR(seen.blue(), wanted.blue(), 2);
  };
  previewedAs(blank, bad);
  previewedAs({0, 60}, cyan);

  state().flashOn = true;
  emit model_->changed(AppModel::Aspect::display);
  EXPECT_EQ(colorAt(b.tile(0).grab().toImage(), blank), bad);
  EXPECT_EQ(colorAt(b.tile(1).grab().toImage(), blank), panel);
  // The preview does not follow flashOn: it is the same image in both phases, while the tile
  // itself went from panel to bad.
  EXPECT_EQ(b.place(0).preview().toImage(), steadyPreview);
}

// The whole window, its board fed by the simulator.
using LiveBoardTest = WindowTest;

TEST_F(LiveBoardTest, TheSimulatorFillsTheBoardAt1280By800) {
  writeSettings("simulate=yes\n");
  open();
  window_->resize(1280, 800);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const AppModel& log = models_->log;
  // The executor's queued work runs only when pumped, so the condition does it on each try. Being
  // live is not enough: the tile shows a value only once a sample holds rpm.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        fakes_.executor.runPending();
        return log.state().status.phase.kind == LoggerEngine::Phase::Kind::live && log.state().sample &&
               log.state().sample->values.contains("rpm");
      },
      30000));

  auto& root = static_cast<LogRootView&>(window_->shell().content());
  auto* shown = qobject_cast<MainBoard*>(&root.content());
  ASSERT_TRUE(shown);
  MainBoard& b = *shown;
  const QImage image = window_->grab().toImage();
  saveScreenshot(image);
  EXPECT_GT(pixelsOf(image, inWindow(b.title(0)), cyan), 10);
  EXPECT_GT(pixelsOf(image, inWindow(b.title(1)), pink), 10);
  EXPECT_GT(pixelsOf(image, inWindow(b.title(2)), dim), 10);
  EXPECT_EQ(b.tile(0).height(), 120);
  EXPECT_EQ(b.tile(8).height(), 78);
  const QRect first = inWindow(b.tile(0));
  EXPECT_EQ(colorAt(image, first.topLeft() + QPointF(first.width() - 6, 60)), panel);
  EXPECT_NE(b.tile(0).fields().s.value, "-");  // the simulated engine speed
  EXPECT_FALSE(b.tile(0).fields().s.disabled);

  models_->log.selectPage(1);
  // The page change swaps the content, so root.content() is asked afresh and `b` is no longer
  // used.
  EXPECT_FALSE(qobject_cast<MainBoard*>(&root.content()));
  models_->log.selectPage(0);
  EXPECT_TRUE(qobject_cast<MainBoard*>(&root.content()));
}

}  // namespace
}  // namespace vantrel::test

/*
 * Drives the whole log window and checks which view fills the middle, how the stack from masthead
 * to footer fits together, and what the shift light does to pixels and clicks. Tests either write
 * the state and announce it with changed(), or call the model's own methods, and then look at what
 * the root shows. A change of content replaces the view, so tests watch the old one through a
 * QPointer and run collectDeleted() before expecting it gone. The last test reaches its states by
 * clicks alone, from connecting to the closed panel.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/header/ArcTach.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Footer.h"
#include "views/header/Lamp.h"
#include "views/logs/LogColumnsView.h"
#include "views/shell/LogRootView.h"
#include "views/logs/LogsView.h"
#include "views/LogSectionFixture.h"
#include "views/boards/MainBoard.h"
#include "views/header/Masthead.h"
#include "views/boards/PageBoard.h"
#include "views/perf/PerfPage.h"
#include "views/header/StatusStrip.h"

namespace vantrel::test {
namespace {

using Kind = AppModel::Panel::Kind;
using Content = LogRootView::Content;

// Gives the child's rectangle in the ancestor's pixels; mapTo() needs `ancestor` to be a real
// parent of `child`, direct or not. QRect::bottom() is the last row inside, so a widget directly
// below starts at bottom() + 1.
QRect in(const QWidget& child, const QWidget& ancestor) { return QRect(child.mapTo(&ancestor, QPoint(0, 0)), child.size()); }

class LogRootTest : public LogSectionTest {
 protected:
  LogRootView& root(int width = 1280, int height = 800) {
    if (!model_) start();
    return make<LogRootView>(width, height);
  }
  // Writes the state directly instead of going through setPanel(), then announces it. Leaving out
  // `page` also puts the page back to 0.
  void show(AppModel::Panel panel, std::int64_t page = 0) {
    state().panel = std::move(panel);
    state().page = page;
    changed(AppModel::Aspect::board);
  }
  // Writes a recording of 21 rows, one per second from 0 to 20 at a steady 3000 rpm, and returns
  // its path for openReplay().
  std::filesystem::path pull(const std::string& name) {
    std::string csv = "Time (sec),RPM (rpm)\n";
    for (int second = 0; second <= 20; ++second) csv += std::to_string(second) + ",3000\n";
    return home_.folder().write("Documents/Vantrel Log/pulls/" + name, csv);
  }
  // A live engine speed over the shift point, in the flash's lit or dark phase.
  void shiftLight(bool lit) {
    state().status.phase.kind = LoggerEngine::Phase::Kind::live;
    state().sample = Sample{1.0, {{"rpm", 7000.0}}, true};
    state().shiftRpm = 6500;
    state().flashOn = lit;
    changed(AppModel::Aspect::display | AppModel::Aspect::status);
  }
  // A click at `at` (in the root's pixels) sent to the window, which finds the widget under it.
  static void clickThroughWindow(LogRootView& r, QPoint at) {
    // Clicking a widget directly would bypass the search for what lies under the pointer, which is
    // what these tests are about. The root has to be a top-level widget, as windowHandle() is null
    // without a native window.
    QTest::mouseClick(r.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }
};

TEST_F(LogRootTest, ThePanelSwitchShowsAFreshViewForEachCase) {
  start();
  PageSpec page;
  page.name = "Track";
  state().pages = {page};
  struct Case {
    AppModel::Panel panel;
    std::int64_t page;
    LogRootView::Shown shown;
  };
  const std::filesystem::path url = "/tmp/pull-1.csv";
  // Neighbouring cases differ, so each step has to replace the view. Page 1 is PERF and custom
  // pages start at 2, so page 2 is board 0; page 7 is past the single custom page and falls back
  // to the main board. The two logView cases differ just in their path, which is enough for a
  // fresh view.
  const Case cases[] = {
      {{Kind::none}, 1, {Content::perfPage}},
      {{Kind::none}, 0, {Content::mainBoard}},
      {{Kind::none}, 2, {Content::pageBoard, 0}},
      {{Kind::none}, 7, {Content::mainBoard}},
      {{Kind::logs}, 1, {Content::logs}},  // a panel covers the PERF page too
      {{Kind::diag}, 0, {Content::diag}},
      {{Kind::codes}, 0, {Content::codes}},
      {{Kind::logColumns}, 0, {Content::logColumns}},
      {{Kind::logView, url}, 2, {Content::logView, std::nullopt, url}},
      {{Kind::logView, "/tmp/pull-2.csv"}, 0, {Content::logView, std::nullopt, "/tmp/pull-2.csv"}},
      {{Kind::none}, 1, {Content::perfPage}},
  };
  LogRootView& r = root();
  QPointer<QWidget> before = &r.content();
  for (const Case& c : cases) {
    // The case number is the element's distance from the start of the array, so the loop has to
    // bind by reference.
    const std::string at = "case " + std::to_string(&c - cases);
    show(c.panel, c.page);
    EXPECT_EQ(r.shown(), c.shown) << at;
    // contentFor() works from the model alone and has to agree with what the root really put up.
    EXPECT_EQ(LogRootView::contentFor(*model_), c.shown) << at;
    EXPECT_NE(&r.content(), before.data()) << at << ": a fresh view";
    // The replaced view may outlive the switch until deferred deletions run, so the QPointer is
    // tested after this call.
    collectDeleted();
    EXPECT_TRUE(before.isNull()) << at << ": the old view is gone";
    before = &r.content();
    EXPECT_TRUE(r.content().isVisibleTo(&r)) << at;
  }
  show({Kind::logColumns});
  // shown() is just a description; the casts confirm that the widget itself has the matching
  // class.
  EXPECT_TRUE(qobject_cast<LogColumnsView*>(&r.content()));
  show({Kind::none}, 1);
  EXPECT_TRUE(qobject_cast<PerfPage*>(&r.content()));
  show({Kind::none}, 7);
  EXPECT_TRUE(qobject_cast<MainBoard*>(&r.content()));
  show({Kind::none}, 2);
  ASSERT_TRUE(qobject_cast<PageBoard*>(&r.content()));
  EXPECT_EQ(qobject_cast<PageBoard*>(&r.content())->index(), 0u);
}

TEST_F(LogRootTest, TheStackFromMastheadToFooter) {
  LogRootView& r = root();
  const QImage image = r.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(in(r.masthead(), r).top(), 0);
  EXPECT_EQ(in(r.tach(), r).height(), 156);
  EXPECT_EQ(in(r.content(), r).top(), in(r.statusStrip(), r).bottom() + 1);
  // With a height of 800 the footer fills rows 722 to 799, so the content has to end at row 721.
  EXPECT_EQ(in(r.footer(), r), QRect(0, 800 - 78, 1280, 78));
  EXPECT_EQ(in(r.content(), r).bottom(), 800 - 78 - 1);
  EXPECT_FALSE(r.replayBar());
  EXPECT_FALSE(r.flash().isVisible());
}

TEST_F(LogRootTest, LeavingAPanelAndComingBackStartsItAfresh) {
  LogRootView& r = root();
  show({Kind::logs});
  QPointer<QWidget> list = &r.content();
  show({Kind::diag});
  show({Kind::logs});
  collectDeleted();
  EXPECT_TRUE(list.isNull());
  EXPECT_EQ(r.shown().content, Content::logs);
  // The same panel again is no change: the view stays.
  QPointer<QWidget> kept = &r.content();
  model_->setPanel({Kind::logs});
  collectDeleted();
  // Had the view been replaced, `kept` would be null after the collection and differ from the live
  // content.
  EXPECT_EQ(&r.content(), kept.data());
}

TEST_F(LogRootTest, EachReplayGetsAFreshBarBetweenThePanelAndTheFooter) {
  LogRootView& r = root();
  model_->openReplay(pull("pull-1.csv"));
  ASSERT_TRUE(model_->state().replay);
  QPointer<QWidget> first = r.replayBar();
  ASSERT_TRUE(first);
  // The bar joins a window that is already laid out, so the layout has to settle before positions
  // are compared.
  settle();
  EXPECT_EQ(in(*first, r).top(), in(r.content(), r).bottom() + 1);
  EXPECT_EQ(in(*first, r).bottom(), in(r.footer(), r).top() - 1);

  // Opened while the first replay is still running, so the bar has to be replaced without a
  // closeReplay() in between.
  model_->openReplay(pull("pull-2.csv"));
  ASSERT_TRUE(r.replayBar());
  EXPECT_NE(r.replayBar(), first.data());
  collectDeleted();
  EXPECT_TRUE(first.isNull());

  model_->closeReplay();
  EXPECT_FALSE(r.replayBar());
}

TEST_F(LogRootTest, TheShiftLightBlinksRedOverEverything) {
  LogRootView& r = root();
  // Over the footer, made before the flash...
  shiftLight(true);
  ASSERT_TRUE(r.flash().isVisible());
  // The patch is 4 by 4, so more than 12 of its 16 pixels have to match. Green is 0.6 × 98 + 0.4 ×
  // 26 = 69, or 45 in hex, and blue is 0.6 × 93 + 0.4 × 44 = 73, or 49.
  const QPoint bar = in(r.footer(), r).topLeft() + QPoint(4, 4);
  // #ff625d at 0.6 over #111a2c: 0.6 × ff + 0.4 × 11 and so on, worked out by hand.
  EXPECT_GT(pixelsNear(r.grab().toImage(), QRect(bar, QSize(4, 4)), "#a04549", 2), 12);
  // ...and over a panel made after it.
  show({Kind::logs});  // the middle of its table is plain panel colour
  const QPoint empty = in(r.content(), r).center();
  EXPECT_TRUE(r.flash().isVisible());
  QImage image = r.grab().toImage();
  saveScreenshot(image);
  EXPECT_GT(pixelsNear(image, QRect(empty, QSize(4, 4)), "#a04549", 2), 12) << colorAt(image, empty).toStdString();
  EXPECT_EQ(in(r.flash(), r), r.rect());

  shiftLight(false);
  EXPECT_FALSE(r.flash().isVisible());
  image = r.grab().toImage();
  // The same point now shows the plain panel colour, which proves that the red came from the
  // flash.
  EXPECT_EQ(colorAt(image, empty), Shade::panel);

  // Below the shift point there is no flash in either phase.
  shiftLight(true);
  // One below the limit of 6500, with `flashOn` still true, so the speed alone has to put the
  // flash out.
  state().sample = Sample{1.0, {{"rpm", 6499.0}}, true};
  changed(AppModel::Aspect::display);
  EXPECT_FALSE(r.flash().isVisible());
}

TEST_F(LogRootTest, ClicksPassThroughTheFlash) {
  LogRootView& r = root();
  shiftLight(true);
  ASSERT_TRUE(r.flash().isVisible());
  const QWidget& logs = r.footer().button(2);
  // The widget a click lands on is the button beneath the flash.
  EXPECT_EQ(r.childAt(in(logs, r).center()), &logs);
  clickThroughWindow(r, in(logs, r).center());
  EXPECT_EQ(model_->state().panel.kind, Kind::logs);

  // The check-engine lamp opens the trouble-code page from any panel.
  for (const AppModel::Panel& open :
       {AppModel::Panel{Kind::diag}, AppModel::Panel{Kind::logs}, AppModel::Panel{Kind::logView, "/tmp/pull-1.csv"}}) {
    // The previous pass ended on the codes panel; moving away from it first means that the click
    // has to bring it back.
    model_->setPanel(open);
    shiftLight(true);
    const QPoint lamp = in(r.tach().checkEngineLight(), r).center();
    EXPECT_EQ(r.childAt(lamp), &r.tach().checkEngineLight());
    clickThroughWindow(r, lamp);
    EXPECT_EQ(model_->state().panel.kind, Kind::codes);
  }
}

// A new user's first drive with the simulator, every step by a click through the window.
TEST_F(LogRootTest, ANewUserConnectsRecordsAndLooksAround) {
  // Has to come before root(), which starts the model.
  writeData("settings.txt", "simulate=yes\n");
  LogRootView& r = root();
  // The footer stays for the whole session, so one reference will do, while the content view is
  // fetched again after a switch.
  Footer& footer = r.footer();
  const auto step = [&](const QString& name) { saveScreenshot(r.grab().toImage(), name); };
  const auto clickOn = [&](const QWidget& w) { clickThroughWindow(r, in(w, r).center()); };
  const auto phase = [&] { return model_->state().status.phase.kind; };
  step("1-start");
  EXPECT_EQ(footer.button(0).fields().caption, QStringLiteral("CONNECT"));

  clickOn(footer.button(0));
  // Waits for a sample as well as the live phase, since the phase can change before the first
  // values arrive.
  ASSERT_TRUE(until([&] { return phase() == LoggerEngine::Phase::Kind::live && model_->state().sample; }));
  EXPECT_EQ(footer.button(0).fields().caption, QStringLiteral("RECORD PULL  /  F5"));
  EXPECT_TRUE(footer.button(1).fields().enabled) << "CODES";
  step("2-live");

  clickOn(footer.button(0));
  // Waits for more than 5 rows so that the recording has data in it before the next click stops
  // it.
  ASSERT_TRUE(until([&] { return model_->recording() && model_->state().status.rows > 5; }));
  EXPECT_EQ(footer.button(0).fields().caption, QStringLiteral("STOP RECORDING  /  F5"));
  EXPECT_TRUE(footer.button(0).fields().on);
  EXPECT_TRUE(model_->footerText().emphasised);
  step("3-recording");

  clickOn(footer.button(0));
  // The assertion also guards the next line, which dereferences `lastSaved`.
  ASSERT_TRUE(until([&] { return !model_->recording() && model_->state().status.lastSaved; }));
  EXPECT_TRUE(std::filesystem::exists(*model_->state().status.lastSaved));
  EXPECT_TRUE(footer.shownText().startsWith(QStringLiteral("saved "))) << footer.shownText().toStdString();
  step("4-saved");

  clickOn(footer.button(2));
  EXPECT_EQ(r.shown().content, Content::logs);
  auto* list = qobject_cast<LogsView*>(&r.content());
  ASSERT_TRUE(list);
  // The view can open before its list is filled, so the saved pull is waited for.
  ASSERT_TRUE(until([&] { return list->logs().size() == 1; })) << "the pull just saved";
  step("5-logs");

  // This click replaces the list view, so `list` must not be used after it.
  clickOn(list->logColumnsButton());
  auto* chooser = qobject_cast<LogColumnsView*>(&r.content());
  ASSERT_TRUE(chooser);
  settle();
  step("6-log-columns");
  EXPECT_TRUE(footer.button(2).fields().primary) << "LOGS";

  clickOn(chooser->button(3));  // CLOSE
  EXPECT_EQ(r.shown().content, Content::logs);
  step("7-closed");

  clickOn(footer.button(3));
  EXPECT_EQ(r.shown().content, Content::diag);
  step("8-diag");
  // A second click on the same button closes its panel, and with the page still 0 the main board
  // returns.
  clickOn(footer.button(3));
  EXPECT_EQ(r.shown().content, Content::mainBoard);
  step("9-board");
}

}  // namespace
}  // namespace vantrel::test

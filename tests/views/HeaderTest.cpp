// The Log section's header: the masthead with its logo and page tabs, the status strip and the
// tachometer's lamps, and how the Log section stacks them.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "model/AppModel.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/header/ArcTach.h"
#include "views/widgets/BigButton.h"
#include "views/header/Lamp.h"
#include "views/shell/LogRootView.h"
#include "views/header/Logo.h"
#include "views/boards/MainBoard.h"
#include "views/boards/PageMenu.h"
#include "views/header/Masthead.h"
#include "views/header/PageTabs.h"
#include "views/header/StatusStrip.h"

namespace vantrel::test {
namespace {

using namespace Shade;

using PanelKind = AppModel::Panel::Kind;

// A model over a fresh HOME; the data folder's files are written before `start`.
class HeaderTest : public testing::Test {
 protected:
  void writeData(const std::string& name, const std::string& bytes) const {
    home_.folder().write("Documents/Vantrel Log/" + name, bytes);
  }
  // Replaces any earlier model. Views keep referring to the model they were built on, so they are
  // created after this call.
  AppModel& start() {
    model_ = std::make_unique<AppModel>(fakes_.services());
    return *model_;
  }
  // Direct access to the model's state for writing. A change made here tells no view by itself;
  // the caller has to emit the signal, as setPhase() does.
  AppModel::State& state() { return AppModelProbe::state(*model_); }
  // Sets the session's phase and tells the views, as a status from the engine would.
  void setPhase(LoggerEngine::Phase phase, std::string message = {}) {
    // Both fields are set before the signal goes out, because a view reads them when it hears it.
    // Leaving out the message clears the one from an earlier phase.
    state().status.phase = std::move(phase);
    state().status.message = std::move(message);
    emit model_->changed(AppModel::Aspect::status);
  }
  template <class View>
  static QImage grabAt(View& view, QSize size) {
    view.resize(size);
    view.grab();  // a hidden widget lays itself out when first drawn
    return view.grab().toImage();
  }
  // The child's rectangle in the ancestor's coordinates, however many widgets lie between them.
  // mapTo() requires that the child really is below that ancestor.
  static QRect in(const QWidget& child, const QWidget& ancestor) {
    return QRect(child.mapTo(&ancestor, QPoint(0, 0)), child.size());
  }

  // Declared in the order of need: the home folder, then the services, then the model. They are
  // destroyed the other way round.
  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
};

TEST_F(HeaderTest, TheMastheadNamesTheSimulatorInPinkAndTheCarInDim) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  Masthead masthead(*model_);
  QImage image = grabAt(masthead, {1280, 64});
  saveScreenshot(image);
  EXPECT_EQ(masthead.height(), 64);
  EXPECT_EQ(masthead.vehicleLine().text(), QStringLiteral("SIMULATOR   /   NO VEHICLE"));
  EXPECT_GT(pixelsOf(image, in(masthead.vehicleLine(), masthead), pink), 40);
  EXPECT_EQ(pixelsOf(image, in(masthead.vehicleLine(), masthead), dim), 0);

  // The logo's frame, at the left edge, centred in the row.
  EXPECT_EQ(in(masthead.logo(), masthead), QRect(0, 2, 280, 60));
  // The line along the bottom runs from cyan to pink.
  EXPECT_EQ(pixelsNear(image, QRect(0, 62, 2, 2), cyan, 6), 4);
  // The line is two pixels high, so each 2 by 2 corner must match with all 4 pixels. The next
  // checks find the background in row 61, just above it.
  EXPECT_EQ(pixelsNear(image, QRect(1278, 62, 2, 2), pink, 6), 4);
  EXPECT_EQ(colorAt(image, {640, 61}), bg);
  EXPECT_EQ(pixelsNear(image, QRect(0, 61, 1280, 1), cyan, 6), 0);

  writeData("settings.txt", "simulate=no\n");
  // The first model keeps the settings it started with, so the changed file is tested with a
  // second model and a masthead of its own.
  AppModel reread(fakes_.services());
  Masthead car(reread);
  image = grabAt(car, {1280, 64});
  EXPECT_EQ(car.vehicleLine().text(), QStringLiteral("WRX STI   /   PERFORMANCE LOGGER"));
  EXPECT_GT(pixelsOf(image, in(car.vehicleLine(), car), dim), 40);
  EXPECT_EQ(pixelsOf(image, in(car.vehicleLine(), car), pink), 0);
}

TEST_F(HeaderTest, TheLogoDrawsItsDiscCutLinesAndBothWords) {
  Logo logo;
  const QImage image = logo.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(logo.size(), QSize(280, 60));
  // The disc glows from peach at its top to pink at its foot, cut by lines of the background.
  EXPECT_EQ(pixelsNear(image, QRect(38, 12, 2, 2), "#ffbf7d", 24), 4);
  EXPECT_EQ(pixelsNear(image, QRect(38, 45, 2, 2), pink, 24), 4);
  // Three points down the same column: 31 and 49 fall into cuts, while 34 lies on the disc between
  // them. That shows separate lines and not one missing half.
  EXPECT_EQ(colorAt(image, {39, 31}), bg);
  EXPECT_EQ(colorAt(image, {39, 49}), bg);
  EXPECT_NE(colorAt(image, {39, 34}), bg);
  // "VANTREL" in the text colour, the small line under it in cyan.
  EXPECT_GT(pixelsOf(image, QRect(70, 0, 200, 36), text), 200);
  // Small letters consist largely of blended edge pixels, so this count allows a wide tolerance
  // around cyan.
  EXPECT_GT(pixelsNear(image, QRect(74, 39, 200, 16), cyan, 40), 40);
  EXPECT_EQ(pixelsNear(image, QRect(70, 0, 200, 36), cyan, 40), 0);
}

TEST_F(HeaderTest, TheLogoCanShowItsDiscAlone) {
  Logo logo;
  logo.setDiscOnly(true);
  QImage image = logo.grab().toImage();
  saveScreenshot(image, "disc");
  EXPECT_EQ(logo.size(), QSize(72, 60));
  EXPECT_EQ(pixelsNear(image, QRect(38, 12, 2, 2), "#ffbf7d", 24), 4);
  EXPECT_EQ(pixelsNear(image, QRect(38, 45, 2, 2), pink, 24), 4);
  // The ten columns at the right edge hold neither word's colour, so the words are left out and
  // not just clipped by the narrower widget.
  EXPECT_EQ(pixelsOf(image, QRect(62, 0, 10, 60), text), 0);
  EXPECT_EQ(pixelsNear(image, QRect(62, 0, 10, 60), cyan, 40), 0);

  // The switch works both ways: the full size and the large word come back.
  logo.setDiscOnly(false);
  image = logo.grab().toImage();
  EXPECT_EQ(logo.size(), QSize(280, 60));
  EXPECT_GT(pixelsOf(image, QRect(70, 0, 200, 36), text), 200);
}

TEST_F(HeaderTest, WithoutUserPagesTheTabsAreMainPerfAndAddPage) {
  start();
  PageTabs tabs(*model_);
  const QImage image = grabAt(tabs, tabs.sizeHint());
  saveScreenshot(image);
  // The count covers the user's pages and leaves out MAIN, PERF and + PAGE.
  EXPECT_EQ(tabs.pageTabCount(), 0u);
  EXPECT_EQ(tabs.mainTab().size(), QSize(100, 40));
  EXPECT_EQ(tabs.perfTab().size(), QSize(100, 40));
  EXPECT_EQ(tabs.addTab().size(), QSize(110, 40));
  EXPECT_EQ(tabs.mainTab().fields().caption, QStringLiteral("MAIN"));
  EXPECT_EQ(tabs.perfTab().fields().caption, QStringLiteral("PERF"));
  EXPECT_EQ(tabs.addTab().fields().caption, QStringLiteral("+ PAGE"));
  // QRect::right() is the last column inside the rectangle, hence the extra 1. A tab 100 wide at x
  // 0 has right() 99, so a gap of 8 puts the next one at 108.
  EXPECT_EQ(tabs.perfTab().x() - tabs.mainTab().geometry().right() - 1, 8);
  EXPECT_EQ(tabs.addTab().x() - tabs.perfTab().geometry().right() - 1, 8);
  // The tabs are not shown in a window here, so isVisible() would be false for every child.
  // isVisibleTo() tells whether the child would show if the tabs did.
  EXPECT_FALSE(tabs.pageMenuFrame().isVisibleTo(&tabs));
  EXPECT_TRUE(tabs.mainTab().fields().primary);
  EXPECT_EQ(colorAt(image, tabs.mainTab().geometry().topLeft() + QPointF(10, 20)), cyan);
  EXPECT_FALSE(tabs.perfTab().fields().primary);
  EXPECT_FALSE(tabs.addTab().fields().primary);
}

TEST_F(HeaderTest, UserPagesGetATabEachCaptionedInCapitals) {
  writeData("pages.txt", "page Track\n  group G\npage track\n  group G\npage Drag strip\n  group G\n");
  start();
  PageTabs tabs(*model_);
  // "Track" and "track" stay two pages, although their captions come out the same.
  ASSERT_EQ(tabs.pageTabCount(), 3u);
  EXPECT_EQ(tabs.pageTab(0).fields().caption, QStringLiteral("TRACK"));
  EXPECT_EQ(tabs.pageTab(1).fields().caption, QStringLiteral("TRACK"));
  EXPECT_EQ(tabs.pageTab(2).fields().caption, QStringLiteral("DRAG STRIP"));
  EXPECT_EQ(tabs.pageTab(0).size(), QSize(150, 40));

  QTest::mouseClick(&tabs.pageTab(2), Qt::LeftButton);
  // User pages are numbered after MAIN, which is 0, and PERF, which is 1, so the tab at index 2 is
  // page 4.
  EXPECT_EQ(model_->state().page, 4);
  const QImage image = grabAt(tabs, tabs.sizeHint());
  saveScreenshot(image);
  EXPECT_TRUE(tabs.pageTab(2).fields().primary);
  EXPECT_FALSE(tabs.pageTab(0).fields().primary);
  EXPECT_FALSE(tabs.mainTab().fields().primary);
  ASSERT_TRUE(tabs.pageMenuFrame().isVisibleTo(&tabs));
  EXPECT_EQ(tabs.pageMenuFrame().size(), QSize(64, 40));
  EXPECT_EQ(tabs.pageMenuFrame().x(), tabs.addTab().geometry().right() + 1 + 8);
  EXPECT_TRUE(tabs.pageMenu().isVisibleTo(&tabs));
  EXPECT_EQ(tabs.pageMenu().geometry(), QRect(0, 0, 64, 40));
  // The order: MAIN, PERF, the pages, + PAGE.
  EXPECT_LT(tabs.perfTab().x(), in(tabs.pageTab(0), tabs).x());
  // x() counts from a widget's direct parent. in() puts the page tabs into the coordinates of the
  // whole row, so they can be compared with the fixed tabs.
  EXPECT_LT(in(tabs.pageTab(0), tabs).x(), in(tabs.pageTab(1), tabs).x());
  EXPECT_LT(in(tabs.pageTab(2), tabs).x(), tabs.addTab().x());

  // The page menu belongs to user pages: moving to PERF hides it again.
  QTest::mouseClick(&tabs.perfTab(), Qt::LeftButton);
  EXPECT_EQ(model_->state().page, 1);
  EXPECT_TRUE(tabs.perfTab().fields().primary);
  EXPECT_FALSE(tabs.pageTab(2).fields().primary);
  EXPECT_FALSE(tabs.pageMenuFrame().isVisibleTo(&tabs));
}

TEST_F(HeaderTest, WithAPanelOpenNoTabIsPrimaryAndMainClosesIt) {
  start();
  PageTabs tabs(*model_);
  model_->setPanel({.kind = PanelKind::logs});
  EXPECT_FALSE(tabs.mainTab().fields().primary);
  EXPECT_FALSE(tabs.perfTab().fields().primary);
  // MAIN is already the current page, so the click has no page to change. It must close the panel
  // all the same.
  QTest::mouseClick(&tabs.mainTab(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, PanelKind::none);
  EXPECT_TRUE(tabs.mainTab().fields().primary);
}

TEST_F(HeaderTest, AddPageAsksForANameAndACancelLeavesTheTabsAlone) {
  start();
  PageTabs tabs(*model_);
  QTest::mouseClick(&tabs.addTab(), Qt::LeftButton);  // unscripted: cancelled
  EXPECT_EQ(fakes_.prompter.asked.size(), 1u);
  EXPECT_EQ(tabs.pageTabCount(), 0u);
  EXPECT_EQ(model_->state().page, 0);

  // The prompter takes its replies from this queue; with the queue empty, the click above counted
  // as a cancel.
  fakes_.prompter.textAnswers.push_back("Boost runs");
  QTest::mouseClick(&tabs.addTab(), Qt::LeftButton);
  ASSERT_EQ(tabs.pageTabCount(), 1u);
  EXPECT_EQ(tabs.pageTab(0).fields().caption, QStringLiteral("BOOST RUNS"));
  // The new page opens at once, and 2 is the number of the first user page.
  EXPECT_EQ(model_->state().page, 2);
  EXPECT_TRUE(tabs.pageTab(0).fields().primary);
  EXPECT_TRUE(tabs.pageMenuFrame().isVisibleTo(&tabs));
}

TEST_F(HeaderTest, TheStripColoursItsLineByWhatTheLoggerIsDoing) {
  start();
  StatusStrip strip(*model_);
  struct Case {
    const char* what;
    LoggerEngine::Phase phase;
    const char* color;
  };
  const Case cases[] = {
      {"idle", LoggerEngine::Phase::idle(), bad},
      {"failed", LoggerEngine::Phase::failed("No cable"), bad},
      {"connecting", LoggerEngine::Phase::connecting(), text},
      {"live", LoggerEngine::Phase::live(), dim},
  };
  // One strip goes through the phases in turn, so each colour has to replace the one before it.
  for (const Case& c : cases) {
    setPhase(c.phase);
    const QImage image = grabAt(strip, {900, 34});
    EXPECT_EQ(strip.height(), 34) << c.what;
    EXPECT_EQ(colorAt(image, {4, 4}), panel) << c.what;
    EXPECT_GT(pixelsNear(image, QRect(18, 0, 300, 34), c.color, 40), 30) << c.what;
    for (const char* other : {bad, text, dim, cyan}) {
      // Compared as strings, because == on two char pointers would compare addresses and not the
      // colours.
      if (std::string(other) == c.color) continue;
      EXPECT_EQ(pixelsOf(image, QRect(0, 0, 900, 34), other), 0) << c.what << " " << other;
    }
    // Nothing left of its 18-point margin.
    EXPECT_EQ(pixelsNear(image, QRect(0, 0, 17, 34), c.color, 60), 0) << c.what;
  }

  const std::string csv = "Time (sec),RPM (rpm)\n0,3000\n1,3100\n2,3200\n";
  // The replay opens right after the live case, and the strip's line must change over to the
  // replay.
  model_->openReplay(home_.folder().write("Documents/Vantrel Log/pulls/pull-20240612-184501.csv", csv));
  ASSERT_TRUE(model_->state().replay);
  const QImage replay = grabAt(strip, {900, 34});
  saveScreenshot(replay);
  EXPECT_TRUE(strip.line().replay);
  EXPECT_TRUE(strip.shownText().startsWith(QStringLiteral("REPLAY   |   pull-20240612-184501")));
  EXPECT_GT(pixelsNear(replay, QRect(18, 0, 300, 34), cyan, 40), 30);
}

TEST_F(HeaderTest, ALongLineEndsInAnEllipsisOnOneLine) {
  start();
  StatusStrip strip(*model_);
  // The line is far too long for 600 pixels and tempts the strip to break it twice: at the blank
  // after the x's and at the newline. The height must stay 34 all the same.
  setPhase(LoggerEngine::Phase::idle(), std::string(40, 'x') + " " + std::string(400, 'y') + "\nsecond line");
  const QImage image = grabAt(strip, {600, 34});
  saveScreenshot(image);
  EXPECT_EQ(strip.height(), 34);
  const QString shown = strip.shownText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("NOT CONNECTED   xxxx")));
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
  // The text stops short of the right margin.
  EXPECT_EQ(pixelsNear(image, QRect(600 - 17, 0, 17, 34), bad, 60), 0);
  // The text also has to come close to the margin, so a line cut much too early fails here.
  EXPECT_GT(pixelsNear(image, QRect(500, 0, 80, 34), bad, 40), 5);
}

// The lamps, drawn by themselves in each state.
TEST_F(HeaderTest, LampsShowOutlineDimOrBrightWithAGlow) {
  CheckEngineLight cel;
  OilPressureLight oil;
  EXPECT_EQ(cel.size(), QSize(56, 48));
  EXPECT_EQ(oil.size(), QSize(56, 48));
  EXPECT_EQ(cel.accessibleName(), QStringLiteral("Check engine light"));
  EXPECT_EQ(oil.accessibleName(), QStringLiteral("Oil pressure light"));
  const QRect whole(0, 0, 56, 48);
  // The symbol's square is centred in the lamp: (56 - 26) / 2 = 15 across and (48 - 26) / 2 = 11
  // down.
  const QRect symbol(15, 11, 26, 26);
  // Every pixel the lamp tints: the symbol alone while off, the symbol and its halo while on.
  const auto tinted = [&whole](const QImage& image) { return whole.width() * whole.height() - pixelsOf(image, whole, bg); };
  // The lamp is drawn onto an image already filled with the background, so whatever it leaves
  // unpainted counts as background in the pixel counts.
  const auto background = [](QWidget& lamp) {
    QImage image(lamp.size(), QImage::Format_ARGB32);
    image.fill(QColor(bg));
    lamp.render(&image);
    return image;
  };

  DTC::Status status;
  status.read = true;
  QImage image = background(cel);
  EXPECT_GT(pixelsOf(image, symbol, line), 20) << "no state: the outline";
  EXPECT_EQ(pixelsNear(image, whole, amber, 40), 0);

  cel.setStatus(status);
  image = background(cel);
  // Dim at 0.45 over the background: #4d5769.
  EXPECT_GT(pixelsNear(image, symbol, "#4d5769", 4), 60) << "off: filled and dim";
  EXPECT_EQ(pixelsOf(image, whole, line), 0);
  // Kept as the measure for the halo: once lit, the lamp must tint over 100 more pixels than the
  // symbol alone.
  const int celOff = tinted(image);

  status.milOn = true;
  cel.setStatus(status);
  image = background(cel);
  saveScreenshot(image);
  EXPECT_GT(pixelsOf(image, symbol, amber), 60) << "on: amber";
  EXPECT_GT(tinted(image), celOff + 100) << "the halo";
  EXPECT_EQ(colorAt(image, {0, 0}), bg);

  // Like the other lamp, this one has three states: the outline before setLit() is first called,
  // then dim for false and bright for true.
  image = background(oil);
  EXPECT_GT(pixelsOf(image, symbol, line), 20);
  oil.setLit(false);
  image = background(oil);
  EXPECT_GT(pixelsNear(image, symbol, "#4d5769", 4), 40);
  const int oilOff = tinted(image);
  oil.setLit(true);
  image = background(oil);
  EXPECT_GT(pixelsOf(image, symbol, bad), 40);
  EXPECT_GT(tinted(image), oilOff + 100) << "the halo";
}

TEST_F(HeaderTest, TheLogSectionStacksMastheadTachometerStripAndBoard) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  LogRootView root(*model_);
  const QImage image = grabAt(root, {1280, 800});
  saveScreenshot(image);
  // Each part begins where the one above ends: 64, then 64 + 156 = 220, then 220 + 34 = 254 for
  // the board. QRect::bottom() is the last row inside, so the board ends at 800 - 78 - 1 = 721.
  EXPECT_EQ(in(root.masthead(), root), QRect(0, 0, 1280, 64));
  EXPECT_EQ(in(root.tach(), root), QRect(0, 64, 1280, 156));
  EXPECT_EQ(in(root.statusStrip(), root), QRect(0, 220, 1280, 34));
  ASSERT_TRUE(qobject_cast<MainBoard*>(&root.content()));
  EXPECT_EQ(in(root.content(), root).top(), 254);
  EXPECT_EQ(in(root.content(), root).bottom(), 800 - 78 - 1);  // the footer below
  // The tachometer reads the model: no engine speed while disconnected.
  EXPECT_EQ(root.tach().fields().rpm, std::nullopt);
  EXPECT_EQ(root.tach().fields().gear, "-");
  // The tooltips are compared with the model's own texts, so a change of wording there needs no
  // change here.
  EXPECT_EQ(root.tach().fields().celHelp, model_->checkEngineLightText());
  EXPECT_EQ(root.tach().checkEngineLight().toolTip().toStdString(), model_->checkEngineLightText());
  EXPECT_EQ(root.tach().oilPressureLight().toolTip().toStdString(), model_->oilLightText());
  EXPECT_TRUE(root.tach().fields().showSides);
}

TEST_F(HeaderTest, ClickingTheCheckEngineLampOpensTheCodesFromAnyPanel) {
  start();
  LogRootView root(*model_);
  // The image is thrown away; the grab is there to lay out the hidden view before the clicks.
  grabAt(root, {1280, 800});
  CheckEngineLight& cel = root.tach().checkEngineLight();
  for (const PanelKind open : {PanelKind::none, PanelKind::diag, PanelKind::logs, PanelKind::logView}) {
    // Set anew in each round, because the click before left the codes open and the check would
    // then pass without any click working.
    model_->setPanel({.kind = open});
    QTest::mouseClick(&cel, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(model_->state().panel.kind, PanelKind::codes);
  }
  model_->setPanel({});
  // The first clicks hit the top left of the lamp and this one the last pixel at the bottom right
  // of its 56 by 48, so the whole widget takes the click and not just the symbol.
  QTest::mouseClick(&cel, Qt::LeftButton, Qt::NoModifier, QPoint(55, 47));
  EXPECT_EQ(model_->state().panel.kind, PanelKind::codes);
  // The oil lamp takes no click.
  model_->setPanel({});
  QTest::mouseClick(&root.tach().oilPressureLight(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, PanelKind::none);
}

}  // namespace
}  // namespace vantrel::test

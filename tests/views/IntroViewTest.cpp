/*
 * Tests the ten-second intro card in two ways. The IntroCard tests paint single frames off screen
 * at a chosen time and read pixels back, with no window or clock; the frame at 5 s, between the
 * opening and closing fades, is their reference. The IntroViewTest tests put the card in the main
 * window, move its time with a fake steady clock, and tell a launch card from a replayed one by
 * whether cancelling asks to quit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "support/app/WindowTest.h"
#include "views/shell/IntroView.h"

namespace vantrel::test {
namespace {

using namespace Shade;

// A point on the sun, clear of stars, lettering and scan lines.
const QPointF onTheSun{520, 180};

// The red fill is a marker: a pixel that paintAt leaves unpainted stays red and fails the
// comparisons with bg.
QImage render(double t, QSize size = {1280, 800}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  QPainter painter(&image);
  IntroView::paintAt(painter, size, t);
  return image;
}

// Each channel of `mixed` is halfway between those of `a` and `b`.
void expectHalfway(const QString& mixed, const QString& a, const QString& b) {
  // The tolerance leaves room for rounding in the blend: channels 70 and 101 have the midpoint
  // 85.5, and both 85 and 86 pass.
  const QColor m(mixed), x(a), y(b);
  EXPECT_NEAR(m.red(), (x.red() + y.red()) / 2.0, 1.5) << mixed.toStdString();
  EXPECT_NEAR(m.green(), (x.green() + y.green()) / 2.0, 1.5) << mixed.toStdString();
  EXPECT_NEAR(m.blue(), (x.blue() + y.blue()) / 2.0, 1.5) << mixed.toStdString();
}

// The middle of progress segment i, low enough to be inside even the shortest one.
QPointF segment(int i) { return {170 + 14.75 * i + 5.375, 710}; }

// When ground line k crosses row y (its pixel filled): the ground lines' own law, y = 489 + 340 f².
double whenLineAt(double y, int k) { return (std::sqrt((y + 0.5 - 489) / 340) - k / 12.0) / 0.06; }

TEST(IntroCard, AtTheStartTheBackgroundCoversEverything) {
  const QImage image = render(0);
  saveScreenshot(render(5));
  for (int y = 0; y < 800; y += 40) {
    for (int x = 0; x < 1280; x += 40) ASSERT_EQ(colorAt(image, {double(x), double(y)}), bg) << x << "," << y;
  }
}

TEST(IntroCard, TheCoverIsHalfGoneAtAQuarterSecondAndGoneFromHalfASecond) {
  const QString sun = colorAt(render(0.5), onTheSun);
  // Gives the halfway check below its meaning: if the sun had the colour of bg, a cover of any
  // strength would pass.
  EXPECT_NE(sun, bg);
  EXPECT_EQ(colorAt(render(0.6), onTheSun), sun);
  EXPECT_EQ(colorAt(render(5), onTheSun), sun);
  expectHalfway(colorAt(render(0.25), onTheSun), sun, bg);
}

TEST(IntroCard, TheCountdownChangesEachSecond) {
  // Ends at x = 1110, where the last progress segment ends: 170 + 14.75 · 63 + 10.75 = 1110.
  const QRect countdown(1110 - 70, 655, 70, 20);
  EXPECT_GT(pixelsNear(render(0.5), countdown, "#46e6e0", 40), 10);
  EXPECT_NE(render(0.6).copy(countdown), render(1.6).copy(countdown));
  EXPECT_EQ(render(1.2).copy(countdown), render(1.9).copy(countdown));
}

// Segment i, from 0 to 63, is lit once t / 10 · 64 exceeds i: 0.6 s gives 3.84, and 5 s gives
// exactly 32, which leaves segment 32 dark until 5.01 s gives 32.064. Its colour is blended at i /
// 63 and each channel cut down, e.g. 70 + 185 · 31 / 63 = 161.03 becomes 161, a1 in hex.
TEST(IntroCard, SegmentsLightUpOverTheTenSecondsInTruncatedColours) {
  const QImage start = render(0.6);
  EXPECT_EQ(colorAt(start, segment(0)), "#46e6e0");  // 0.6 s lights segments 0 to 3
  EXPECT_EQ(colorAt(start, segment(4)), line);

  const QImage half = render(5);
  saveScreenshot(half);
  // Segment 31 of 63 between cyan (70, 230, 224) and pink (255, 101, 188): 161.03, 166.52, 206.29.
  EXPECT_EQ(colorAt(half, segment(31)), "#a1a6ce");
  EXPECT_EQ(colorAt(half, segment(32)), line);
  // Segment 32: 163.97, 164.48, 205.71, each cut down.
  EXPECT_EQ(colorAt(render(5.01), segment(32)), "#a3a4cd");
  EXPECT_EQ(colorAt(render(5.01), segment(33)), line);

  // Segment 60 at 9.5 s (60.8 lit): 246.19, 107.14, 189.71.
  const QImage late = render(9.5);
  EXPECT_EQ(colorAt(late, segment(60)), "#f66bbd");
  EXPECT_EQ(colorAt(late, segment(61)), line);
}

TEST(IntroCard, TheContentFadesOutInTheLastFourTenths) {
  const QString sun = colorAt(render(5), onTheSun);
  EXPECT_EQ(colorAt(render(9.6), onTheSun), sun);
  expectHalfway(colorAt(render(9.8), onTheSun), sun, bg);
  const QImage end = render(10);
  for (int y = 0; y < 800; y += 50) {
    for (int x = 0; x < 1280; x += 50) ASSERT_EQ(colorAt(end, {double(x), double(y)}), bg);
  }
}

TEST(IntroCard, AWideOrTallSpaceShowsTheWholeDesignBetweenBars) {
  const QString sun = colorAt(render(5), onTheSun);
  // The height holds the scale at 1, so the 1280-wide design leaves (1920 - 1280) / 2 = 320 on
  // each side: 319 is the left bar's last column, and the sun moves 320 to the right.
  const QImage wide = render(5, {1920, 800});
  saveScreenshot(wide);
  for (const double x : {0.0, 100.0, 319.0, 1601.0, 1919.0}) {
    for (double y = 0; y < 800; y += 10) EXPECT_EQ(colorAt(wide, {x, y}), bg) << x << "," << y;
  }
  EXPECT_EQ(colorAt(wide, onTheSun + QPointF(320, 0)), sun);

  // Now the width holds the scale at 1, and the bars above and below are (1200 - 800) / 2 = 200
  // high.
  const QImage tall = render(5, {1280, 1200});
  EXPECT_EQ(colorAt(tall, {640, 100}), bg);
  EXPECT_EQ(colorAt(tall, {640, 1100}), bg);
  EXPECT_EQ(colorAt(tall, onTheSun + QPointF(0, 200)), sun);

  // Half the size: the design at half scale, centred.
  const QImage small = render(5, {640, 400});
  EXPECT_NE(colorAt(small, onTheSun / 2), bg);
}

TEST(IntroCard, GroundLinesPassBehindNeitherTheCountdownRowNorTheBottomLine) {
  // Line 9 fills row 700 at this moment, line 10 row 750 at the next; t = 5 has no line on them.
  const QImage other = render(5);
  // whenLineAt gives about 0.65 s here and 0.73 s below, both after the opening cover has gone, so
  // the frames compare with the one at 5 s. Column 60 proves that the line is there; 165 and 1120,
  // just outside the segments' span of 170 to 1110, prove that it stays clear of the row.
  const QImage countdownRow = render(whenLineAt(700, 9));
  EXPECT_NE(colorAt(countdownRow, {60, 700}), colorAt(other, {60, 700}));
  for (const double x : {165.0, 1120.0}) EXPECT_EQ(colorAt(countdownRow, {x, 700}), colorAt(other, {x, 700})) << x;

  const QImage bottomLine = render(whenLineAt(750, 10));
  EXPECT_NE(colorAt(bottomLine, {60, 750}), colorAt(other, {60, 750}));
  EXPECT_EQ(colorAt(bottomLine, {355, 750}), colorAt(other, {355, 750}));
}

// The card in the window, as a person launches the program.
class IntroViewTest : public WindowTest {
 protected:
  IntroView& launch() {
    open({QStringLiteral("vantrel-log")});
    EXPECT_NE(window_->intro(), nullptr);
    return *window_->intro();
  }
  // The launch flag is cleared before the card is shown, so that the new card counts as a replay
  // and cancelling it only closes it.
  void replayTitleScreen() {
    suite().setIntroIsLaunch(false);
    suite().setShowIntro(true);
  }
  void advance(double seconds) { fakes_.clock.steady.advance(seconds); }
  // Runs the event loop for up to two real seconds, since the card may leave the window later than
  // the model's flag falls.
  bool closes() {
    return QTest::qWaitFor([this] { return window_->intro() == nullptr; }, 2000);
  }
};

TEST_F(IntroViewTest, TheCardCoversTheWindowWithTheCloseButtonAtItsTopRight) {
  IntroView& intro = launch();
  showActive();
  EXPECT_TRUE(suite().showIntro());
  window_->resize(1920, 800);
  advance(5);
  intro.repaint();
  const QImage image = window_->grab().toImage();
  saveScreenshot(image);
  const QRect card = inWindow(intro);
  EXPECT_EQ(card, inWindow(*window_->centralWidget()));
  // Both points lie in the side bars: at a height of 800 or less the design is at most 1280 wide,
  // which leaves at least 320 on each side of 1920.
  EXPECT_EQ(colorAt(image, card.topLeft() + QPointF(60, card.height() / 2.0)), bg);
  EXPECT_EQ(colorAt(image, card.topRight() + QPointF(-60, card.height() / 2.0)), bg);

  const QRect close = inWindow(intro.closeButton());
  EXPECT_EQ(close.size(), QSize(48, 48));
  // QRect::right() is the last column inside a rectangle, left + width - 1, for both of them, so
  // the difference is the true gap.
  EXPECT_EQ(close.right(), card.right() - 12);
  EXPECT_EQ(close.top(), card.top() + 12);
  EXPECT_EQ(intro.closeButton().accessibleName(), QStringLiteral("Close Vantrel Suite"));
  EXPECT_GT(pixelsNear(image, close, "#a0b1c9", 40), 5);
}

TEST_F(IntroViewTest, AfterTenSecondsTheLaunchCardClosesWithoutQuitting) {
  launch();
  showActive();
  QSignalSpy quits(window_.get(), &MainWindow::quitRequested);
  advance(9.99);
  QTest::qWait(50);
  EXPECT_NE(window_->intro(), nullptr);
  advance(0.01);
  EXPECT_TRUE(closes());
  EXPECT_FALSE(suite().showIntro());
  EXPECT_EQ(quits.count(), 0);
}

TEST_F(IntroViewTest, EscapeOnTheLaunchCardAsksToQuit) {
  launch();
  showActive();
  QSignalSpy quits(window_.get(), &MainWindow::quitRequested);
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_EQ(quits.count(), 1);
}

TEST_F(IntroViewTest, EscapeOnAReplayedCardOnlyClosesIt) {
  open();
  showActive();
  replayTitleScreen();
  ASSERT_NE(window_->intro(), nullptr);
  EXPECT_FALSE(window_->intro()->cancelQuits());
  QSignalSpy quits(window_.get(), &MainWindow::quitRequested);
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(suite().showIntro());
  EXPECT_TRUE(closes());
  EXPECT_EQ(quits.count(), 0);
}

TEST_F(IntroViewTest, TheCloseButtonQuitsAtLaunchAndClosesAReplayedCard) {
  IntroView& intro = launch();
  showActive();
  QSignalSpy quits(window_.get(), &MainWindow::quitRequested);
  QTest::mouseClick(&intro.closeButton(), Qt::LeftButton);
  EXPECT_EQ(quits.count(), 1);

  suite().setShowIntro(false);
  ASSERT_TRUE(closes());
  replayTitleScreen();
  // The first card has gone, and the reference to it with it, so the button is looked up again
  // through the window.
  QTest::mouseClick(&window_->intro()->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(suite().showIntro());
  EXPECT_EQ(quits.count(), 1);
}

// Sees the keys that reach the application's filters after the card's.
class KeyProbe final : public QObject {
 public:
  QList<int> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
    // False lets the event go on to its receiver: the probe only watches.
    return false;
  }
};

TEST_F(IntroViewTest, PlainKeysAreSwallowedAndCtrlKeysPassOn) {
  KeyProbe probe;
  qApp->installEventFilter(&probe);  // before the card's: the card's filter runs first
  launch();
  showActive();
  for (const Qt::Key key : {Qt::Key_F5, Qt::Key_1, Qt::Key_A, Qt::Key_Space, Qt::Key_F11}) {
    QTest::keyClick(window_.get(), key);
  }
  EXPECT_TRUE(probe.keys.isEmpty()) << probe.keys.size();
  QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
  // Not an exact comparison, because keyClick with ControlModifier also presses the Control key
  // itself.
  EXPECT_TRUE(probe.keys.contains(Qt::Key_A));
  EXPECT_TRUE(suite().showIntro());

  // Once the card has gone, keys reach the window again.
  suite().setShowIntro(false);
  // Drops the Ctrl press recorded above. There is no wait with closes() before F5, so the
  // swallowing has to end with the model's flag, whether or not the card has left the window yet.
  probe.keys.clear();
  QTest::keyClick(window_.get(), Qt::Key_F5);
  EXPECT_EQ(probe.keys, QList<int>{Qt::Key_F5});
  qApp->removeEventFilter(&probe);
}

}  // namespace
}  // namespace vantrel::test

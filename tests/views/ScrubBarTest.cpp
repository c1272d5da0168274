// The replay's scrub track: what it draws for a window of the pull, the hover readout, and what the
// pointer does to the window and the replay.

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"
#include "support/TempFolder.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/replay/ScrubBar.h"
#include "views/replay/ScrubInput.h"

// Colours and texts read as text in a failure.
static void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace vantrel::test {
namespace {

using Warning = ReplaySource::Warning;

using namespace Shade;
// Compared as text with what colorAt() returns, so the spelling counts too: lowercase, with the
// leading #.
const char* const knock = "#ff625d";
const char* const coolant = "#5aa9ff";
// The colours at partial opacity over the track's background.
const char* const knockBand = "#532730";     // knock at 0.3
// Blended shades can come out a step off in a component through rounding, so the tests match them
// with near() and not as exact text.
const char* const playedBar = "#2e8f91";     // cyan at 0.6
const char* const aheadBar = "#333b4c";      // dim at 0.28
const char* const zoomedBorder = "#2e8f91";  // cyan at 0.6

// With the fixture's 100 s pull at zoom 1 the track has 4 points per second, so a time t lies at x
// = 4t: 25 s is x = 100. The x positions in the tests at zoom 1 follow from this, and change with
// W.
constexpr int W = 400;
constexpr int H = 44;

/// Whether the pixel at `point` is within 3 of `colour` in each component.
bool near(const QImage& image, QPoint point, const char* colour) {
  // Counts matches in a rectangle of one pixel, so the answer is 1 or 0.
  return pixelsNear(image, QRect(point, QSize(1, 1)), colour, 3) == 1;
}

/// `rows` rows one second apart; with engine speed (3000 throughout) or only throttle.
std::string pull(int rows, bool rpm) {
  // Times run from 0 to rows - 1, so the duration is one less than the row count: 101 rows make
  // 100 s, and a single row makes 0 s.
  std::string csv = rpm ? "Time (sec),RPM (rpm)\n" : "Time (sec),Throttle (%)\n";
  for (int row = 0; row < rows; ++row) csv += std::to_string(row) + (rpm ? ",3000\n" : ",20\n");
  return csv;
}

// The key decides the kind a flag is shown as: "fbk" reads as KNOCK and "coolant" as COOLANT. The
// rule and the row count appear as given in the hover readout.
Warning flag(double start, double end, std::string key, std::string rule = "rule", std::size_t rows = 1) {
  return {.start = start, .end = end, .key = std::move(key), .rule = std::move(rule), .rows = rows};
}

/// A 400-point track under 76 points of room for its readout, over a pull of 100 s.
class ScrubBarTest : public testing::Test {
 protected:
  // Without engine speed there is no sparkline, so tests that look for plain background beside a
  // band can find it.
  ScrubBarTest() { use(pull(101, false)); }

  // A test may call this again for another pull. That replaces the host, which deletes the old
  // track with it, so lanes, warnings and position have to be set after the call.
  void use(const std::string& csv) {
    const std::filesystem::path file = folder_.write("pull-20240612-184501.csv", csv);
    replay_ = std::make_shared<ReplaySource>(file, ParamSet::all(true, {}));
    host_ = std::make_unique<QWidget>();
    host_->resize(W, 120);
    // The host owns the track; scrub_ is a plain pointer to it and is valid as long as this host
    // lives.
    scrub_ = new ScrubBar(host_.get());
    QObject::connect(scrub_, &ScrubBar::seekRequested, [this](double seconds) { seeks_.push_back(seconds); });
    QObject::connect(scrub_, &ScrubBar::movedByHand, [this] { ++moves_; });
    scrub_->setGeometry(0, 76, W, H);
    scrub_->setReplay(replay_);
    // Starts each test at zoom 1 over the whole pull, with nothing held.
    timeline() = ReplayTimeline(replay_->duration(), 1, 0);
  }

  // A reference into the track, so tests can place the window directly without going through the
  // pointer actions.
  ReplayTimeline& timeline() { return scrub_->timeline(); }

  // Grabbing renders the track into an image although the host is not shown. Pass false for a
  // picture that is only probed and not worth keeping.
  QImage draw(bool save = true) {
    scrub_->update();
    const QImage image = scrub_->grab().toImage();
    if (save) saveScreenshot(image);
    return image;
  }

  TempFolder folder_;
  std::shared_ptr<ReplaySource> replay_;
  std::vector<double> seeks_;
  int moves_ = 0;
  // Declared after seeks_ and moves_ so that it is destroyed before them: the track it owns has
  // signal handlers that write to both.
  std::unique_ptr<QWidget> host_;
  ScrubBar* scrub_ = nullptr;
};

TEST_F(ScrubBarTest, FlagsAreBandsOverLanesAtLeastThreeWide) {
  scrub_->setLanes({DangerKind::knock, DangerKind::coolant});
  // These start at x = 200, 399.6 and 80. The coolant flag reaches x = 120, so x = 100 lies well
  // inside it.
  scrub_->setWarnings({flag(50, 50, "fbk"), flag(99.9, 100, "fbk"), flag(20, 30, "coolant")});
  // Puts the playhead at the left edge, away from the pixels probed below.
  scrub_->setPosition(0);
  const QImage image = draw();

  // A flag shorter than a point: 3 wide from x = 200, lane mark 3 tall at the top.
  for (double x : {200, 202}) EXPECT_EQ(colorAt(image, {x, 1}), knock) << x;
  EXPECT_TRUE(near(image, {201, 30}, knockBand));
  EXPECT_TRUE(near(image, {203, 30}, bg));
  EXPECT_TRUE(near(image, {199, 30}, bg));
  // Row 3 is the gap between the first lane, rows 0 to 2, and the second, rows 4 to 6.
  EXPECT_EQ(colorAt(image, {201, 3}), colorAt(image, {201, 20})) << "below the lane only the band";
  // A flag that ends past the right edge: cut at W, and never starting right of W - 3.
  EXPECT_EQ(colorAt(image, {397, 1}), knock);
  EXPECT_TRUE(near(image, {396, 30}, bg));
  // The second lane: 3 tall at a pitch of 4.
  for (double y : {4, 6}) EXPECT_EQ(colorAt(image, {100, y}), coolant) << y;
  EXPECT_NE(colorAt(image, {100, 7}), coolant);
  EXPECT_NE(colorAt(image, {100, 3}), coolant);
}

TEST_F(ScrubBarTest, AHiddenKindKeepsItsEmptyLane) {
  scrub_->setLanes({DangerKind::knock, DangerKind::coolant});
  scrub_->setWarnings({flag(20, 30, "coolant")});  // knock hidden: its flags are not handed over
  const QImage image = draw();
  // Coolant is still in the second lane, rows 4 to 6. Lanes come from setLanes() and not from the
  // flags present, so hiding a kind does not shift the others up.
  EXPECT_EQ(colorAt(image, {100, 5}), coolant);
  EXPECT_EQ(pixelsNear(image, QRect(1, 0, W - 2, 3), knock, 3), 0);
}

TEST_F(ScrubBarTest, ThePlayheadOrAMarkerAtTheEdgeItLiesBeyond) {
  // 25 s is x = 100, and the line covers two columns from there.
  scrub_->setPosition(25);
  QImage image = draw(false);
  EXPECT_EQ(colorAt(image, {100, 30}), pink);
  EXPECT_EQ(colorAt(image, {101, 30}), pink);
  EXPECT_NE(colorAt(image, {102, 30}), pink);

  // Zoom 4 shows 25 s, here 50 to 75. The hold keeps that window in place while the playhead is
  // set to 10 and then to 90, outside it on either side.
  timeline().zoom = 4;
  timeline().start = 50;
  timeline().held = true;
  scrub_->setPosition(10);
  image = draw();
  EXPECT_EQ(colorAt(image, {5, 22}), pink) << "before the window: at the left edge";
  EXPECT_NE(colorAt(image, {W - 5, 22}), pink);
  scrub_->setPosition(90);
  image = draw(false);
  EXPECT_EQ(colorAt(image, {W - 5, 22}), pink) << "after it: at the right edge";
  EXPECT_NE(colorAt(image, {5, 22}), pink);
}

TEST_F(ScrubBarTest, TheOverviewStripAndCyanBorderOnlyWhenZoomed) {
  // 60 s is x = 240 when the whole pull is spread over the track. In the zoomed window from 50 to
  // 75 s it is x = 160, so pink at 239 and 240 further down can come only from the strip.
  scrub_->setPosition(60);
  QImage image = draw(false);
  EXPECT_EQ(colorAt(image, {200, 0}), line) << "the border";
  EXPECT_EQ(colorAt(image, {100, 41}), bg) << "no strip at zoom 1";
  EXPECT_TRUE(scrub_->zoomText().isEmpty());

  timeline().zoom = 4;
  timeline().start = 50;
  image = draw();
  EXPECT_TRUE(near(image, {200, 0}, zoomedBorder));
  EXPECT_EQ(colorAt(image, {100, 41}), line) << "the whole pull";
  // The strip keeps the scale of the whole pull: the window covers x = 200 to 300 of it, and 250
  // is its middle.
  EXPECT_NE(colorAt(image, {250, 41}), line) << "the window, 50 to 75 s";
  EXPECT_EQ(colorAt(image, {239, 38}), pink) << "the playhead in the whole pull";
  EXPECT_EQ(colorAt(image, {240, 38}), pink);
}

TEST_F(ScrubBarTest, TheSparklineIsPlayedInCyanAndAheadInGrey) {
  // Engine speed is the same in each row, so the bars probed here stand at full height: 36 tall,
  // from row 6 down to row 41.
  use(pull(101, true));
  // The playhead at x = 200 divides the bars; one pixel is probed on each side.
  scrub_->setPosition(50);
  const QImage image = draw();
  EXPECT_TRUE(near(image, {100, 30}, playedBar));
  EXPECT_TRUE(near(image, {300, 30}, aheadBar));
  EXPECT_TRUE(near(image, {300, 43 - 1}, bg)) << "bars stop 2 above the bottom";
  EXPECT_TRUE(near(image, {300, 6}, aheadBar)) << "a bar at the peak is H - 8 tall";
  EXPECT_FALSE(near(image, {300, 5}, aheadBar));
}

TEST_F(ScrubBarTest, ZoomTextShowsTheWindowAndTurnsPinkWhileHeld) {
  scrub_->setPosition(50);
  // 100 s / 2.5 is a window of 40 s, and 50 s was in the middle and stays there: 30 to 70 s.
  timeline().zoomBy(2.5, 50);
  EXPECT_EQ(scrub_->zoomText(), "2.5x   0:30 - 1:10");
  QImage image = draw(false);
  // Letters have smoothed edges, so a count of roughly matching pixels stands in for an exact one.
  EXPECT_GT(pixelsNear(image, QRect(100, 1, 200, 16), "#46e6e0", 30), 5);
  EXPECT_EQ(scrub_->zoomHelp(), "Right-drag to slide the track; the playhead stays");

  // A window of 6.25 s about 50 s runs from 46.875 to 53.125. The clock drops the fraction and
  // does not round, hence 0:46.
  timeline().zoomTo(16, 50);
  timeline().held = true;
  EXPECT_EQ(scrub_->zoomText(), "16x   0:46 - 0:53");
  image = draw();
  EXPECT_GT(pixelsNear(image, QRect(100, 1, 200, 16), pink, 30), 5);
  EXPECT_EQ(scrub_->zoomHelp(),
            "Slid by hand: the track stays here until the playhead is on it again, or a key, a flag jump, |<, PLAY or "
            "\u2212 / + moves it");
}

TEST_F(ScrubBarTest, AOneRowPullShowsNoFlagAndNoStrip) {
  use(pull(1, true));
  // Zoom 4 would bring up the strip on a longer pull; with a length of 0 it stays away. The flag
  // at 0 s likewise gets no band, although short flags are otherwise widened to 3.
  timeline() = ReplayTimeline(0, 4, 0);
  scrub_->setLanes({DangerKind::knock});
  scrub_->setWarnings({flag(0, 0, "fbk")});
  const QImage image = draw();
  EXPECT_EQ(replay_->duration(), 0);
  EXPECT_EQ(pixelsOf(image, QRect(0, 0, W, 3), knock), 0);
  EXPECT_NE(colorAt(image, {100, 41}), line);
  // Both clocks read 0:00: the same text at both ends.
  EXPECT_GT(pixelsNear(image, QRect(6, 1, 40, 16), "#f0f7ff", 30), 5);
  EXPECT_GT(pixelsNear(image, QRect(W - 46, 1, 40, 16), "#a0b1c9", 30), 5);
}

TEST_F(ScrubBarTest, AWindowMadeForAnotherLengthIsFittedOnThePlayhead) {
  // A default timeline has length 0, which does not match the 100 s replay, so the track has to
  // work out a fitting window itself.
  timeline() = ReplayTimeline();
  timeline().zoom = 2;
  scrub_->setPosition(80);
  const ReplayTimeline fitted = scrub_->effectiveWindow();
  EXPECT_EQ(fitted.length, 100);
  // Zoom 2 shows 50 s, and 50 is the last start that keeps such a window inside the pull.
  EXPECT_EQ(fitted.start, 50);
  EXPECT_EQ(timeline().length, 0) << "never written back";
  // The press is read against the fitted window, not the stored one: 50 + 0.5 * 50 = 75 s.
  scrub_->leftDown(0.5);
  EXPECT_EQ(seeks_, std::vector<double>{75});
}

TEST_F(ScrubBarTest, HoverListsFiveFlagsByKindThenStartAndCountsTheRest) {
  std::vector<Warning> warnings;
  for (double start : {12.0, 12.2, 12.4}) warnings.push_back(flag(start, 12.5, "coolant", "coolant > 220", 2));
  // Handed over after the coolant flags and out of order, so the sorting has to come from the
  // track.
  for (double start : {12.3, 12.1, 12.0, 12.4}) warnings.push_back(flag(start, 12.5, "fbk", "fbk < -0.5", 3));
  scrub_->setWarnings(warnings);
  // x = 49 is 12.25 s. The flags at 12.3 and 12.4 start at x = 49.2 and 49.6, right of the
  // pointer, and are hit through the margin of one point.
  scrub_->setHover(49.0 / W);
  EXPECT_EQ(scrub_->hoverText(),
            "0:12   KNOCK   fbk < -0.5   3 rows fired\n"
            "0:12   KNOCK   fbk < -0.5   3 rows fired\n"
            "0:12   KNOCK   fbk < -0.5   3 rows fired\n"
            "0:12   KNOCK   fbk < -0.5   3 rows fired\n"
            "0:12   COOLANT   coolant > 220   2 rows fired\n"
            "and 2 more");
  // The lines of one kind read alike, since 12.0 to 12.4 all show as 0:12; the starts reveal the
  // order. hits() holds all seven flags, the two that are merely counted included.
  std::vector<double> starts;
  for (const Warning& hit : scrub_->hits()) starts.push_back(hit.start);
  EXPECT_EQ(starts, (std::vector<double>{12.0, 12.1, 12.3, 12.4, 12.0, 12.2, 12.4}));

  QWidget* box = scrub_->readout();
  ASSERT_NE(box, nullptr);
  // Qt calls a child visible only if its window is shown, and the host is not. isHidden() at the
  // end asks for the box's own state.
  EXPECT_TRUE(box->isVisible() || !host_->isVisible());
  EXPECT_EQ(box->parentWidget(), host_.get()) << "a child of the window, free to stand over the board";
  // QRect::bottom() is the last row inside the rectangle, so the edge is one further down.
  EXPECT_EQ(box->geometry().bottom() + 1, 76 - 4) << "4 above the track";
  EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
  QImage shot = host_->grab().toImage();
  saveScreenshot(shot);

  scrub_->setHover(std::nullopt);
  EXPECT_TRUE(scrub_->hoverText().isEmpty());
  EXPECT_TRUE(box->isHidden());
}

TEST_F(ScrubBarTest, OnePointLeftOfABandCountsTwoDoNot) {
  scrub_->setWarnings({flag(50, 60, "fbk", "fbk < -0.5", 1)});  // x 200 to 240
  scrub_->setHover(199.0 / W);
  EXPECT_EQ(scrub_->hoverText(), "0:50   KNOCK   fbk < -0.5   1 row fired");
  scrub_->setHover(198.0 / W);
  EXPECT_EQ(scrub_->hoverText(), "");
  // The margin is the same on the right: the band ends at 240, so 241 still counts and 242 does
  // not.
  scrub_->setHover(241.0 / W);
  EXPECT_EQ(scrub_->hits().size(), 1u);
  scrub_->setHover(242.0 / W);
  EXPECT_TRUE(scrub_->hits().empty());
}

TEST_F(ScrubBarTest, AReadoutWiderThanTheTrackStartsAtItsLeftEdge) {
  // A track 100 wide, set in from the host's left edge. The box is placed in the host's
  // coordinates, so 150 is the track's own left edge.
  scrub_->setGeometry(150, 76, 100, H);
  scrub_->setWarnings({flag(50, 60, "fbk", "fbk < -0.5 and a long condition to make the box wide", 1)});
  scrub_->setHover(0.55);
  QWidget* box = scrub_->readout();
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->width(), 100);
  EXPECT_EQ(box->x(), 150);
}

TEST_F(ScrubBarTest, TheLeftButtonSeeksAndHoldsUntilReleased) {
  timeline().zoomBy(4, 50);  // 37.5 to 62.5
  scrub_->setPosition(50);
  draw(false);
  // 37.5 + 0.2 * 25 = 42.5 s. The drag to 1.5 is cut to 1 and asks for the window's end, 62.5 s.
  scrub_->leftDown(0.2);
  EXPECT_TRUE(scrub_->dragging());
  EXPECT_TRUE(timeline().held);
  scrub_->leftDrag(1.5);
  EXPECT_EQ(seeks_, (std::vector<double>{42.5, 62.5}));
  // The fixture just records seeks, so the test has to move the playhead itself. The hold keeps
  // the window where it is until the release.
  scrub_->setPosition(90);
  scrub_->leftUp();
  EXPECT_FALSE(scrub_->dragging());
  EXPECT_FALSE(timeline().held);
  EXPECT_EQ(timeline().start, 75) << "followed the playhead it was let go at";
  // One signal each for the press, the drag and the release.
  EXPECT_EQ(moves_, 3);
}

TEST_F(ScrubBarTest, RightDragKeepsTheGrabbedMomentUnderThePointerUntilAnEnd) {
  scrub_->rightDown(0.5);
  EXPECT_FALSE(scrub_->dragging()) << "nothing at zoom 1";
  EXPECT_FALSE(scrub_->grabbed());

  timeline().zoom = 4;  // 25 s wide
  timeline().start = 50;
  // 50 + 0.2 * 25 = 55 s is grabbed. Each drag then sets the start to 55 - x * 25, which gives
  // 42.5, 32.5 and 30 in the loop.
  scrub_->rightDown(0.2);
  EXPECT_EQ(scrub_->grabbed(), 55);
  EXPECT_TRUE(scrub_->dragging());
  EXPECT_TRUE(timeline().held);
  for (double x : {0.5, 0.9, 1.0}) {
    scrub_->rightDrag(x);
    EXPECT_DOUBLE_EQ(timeline().time(x), 55) << x;
  }
  timeline().start = 10;
  scrub_->rightDown(0.4);  // 20 s
  // 20 - 25 would start the window at -5 s, so it stops at 0. The drag below asks for a start of
  // 90 and stops at 75, where a window of 25 s meets the pull's end.
  scrub_->rightDrag(1);
  EXPECT_EQ(timeline().start, 0) << "the pull's start stops it";
  timeline().start = 70;
  scrub_->rightDown(0.8);  // 90 s
  scrub_->rightDrag(0);
  EXPECT_EQ(timeline().start, 75) << "and its end";
  scrub_->rightUp();
  EXPECT_FALSE(scrub_->grabbed());
  EXPECT_FALSE(scrub_->dragging());
  // Unlike the left button's release, this one ends the grab without letting the window follow the
  // playhead again.
  EXPECT_TRUE(timeline().held) << "the hold stays";
  EXPECT_TRUE(seeks_.empty());
}

TEST_F(ScrubBarTest, TheWheelZoomsAboutThePointerWhenHeldElseAboutThePlayhead) {
  scrub_->setPosition(20);
  // Not held: about the playhead, then follow it.
  QWheelEvent up(QPointF(300, 20), QPointF(300, 20), QPoint(0, 60), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  // Gives the surface the track's full 400 points, so that x = 300 is 0.75 of it.
  scrub_->input().setGeometry(scrub_->rect());
  QCoreApplication::sendEvent(&scrub_->input(), &up);
  EXPECT_EQ(timeline().zoom, 2);
  // 20 - 0.2 * 50 = 10. Zooming about the pointer at 75 s would have given 37.5 instead.
  EXPECT_EQ(timeline().start, 10) << "the playhead keeps its fifth of the window";

  // Held: the moment under the pointer stays put.
  timeline().held = true;
  // 10 + 0.75 * 50 = 47.5 s; at zoom 4 the start has to become 28.75 to keep it there.
  const double under = timeline().time(0.75);
  scrub_->zoomBy(2, 0.75);
  EXPECT_EQ(timeline().zoom, 4);
  EXPECT_DOUBLE_EQ(timeline().time(0.75), under);
  scrub_->zoomBy(0.25, 0.75);
  EXPECT_EQ(timeline().zoom, 1);
  EXPECT_FALSE(timeline().held) << "zoom 1 lets go";
}

}  // namespace
}  // namespace vantrel::test

// The replay bar over a model replaying real pull files: its controls, the line under the track,
// and when the track's window follows the playhead.

#include <gtest/gtest.h>

#include <QLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "engine/PullWriter.h"
#include "model/ReplayFlags.h"
#include "platform/NumberText.h"
#include "settings/AuxGauge.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "sim/SimEngine.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/replay/FlagKeyView.h"
#include "views/replay/ReplayBar.h"
#include "views/replay/ScrubBar.h"
#include "views/replay/ScrubInput.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// One rule to a line, each a channel key, a comparison and a limit. hundredSeconds() breaks them
// with -1, 230 and 7000, while its ordinary rows of 0, 190 and 3000 break none.
const char* const rules = "fbk < -0.5\ncoolant > 220\nrpm > 6500\n";

/// 101 rows a second apart: knock at 10 to 11 s and at 60 s, a hot coolant at 30 to 31 s and the
/// rev limit at 80 s: four flags of three rules.
std::string hundredSeconds() {
  std::string csv = "Time (sec),RPM (rpm),Feedback Knock (deg),Coolant Temp (F)\n";
  // The end is included, so the times run from 0 to 100 and the pull is exactly 100 s long, which
  // makes a fraction of the track easy to turn into seconds.
  for (int second = 0; second <= 100; ++second) {
    // Seconds 10 and 11 are neighbouring rows and make one flag between them; 60 stands alone and
    // makes the second.
    const bool knock = second == 10 || second == 11 || second == 60;
    const bool hot = second == 30 || second == 31;
    csv += std::to_string(second) + (second == 80 ? ",7000" : ",3000") + (knock ? ",-1" : ",0") + (hot ? ",230" : ",190") +
           "\n";
  }
  return csv;
}

/// `seconds` of the simulator's drive cycle at 10 rows a second, in the engine's columns and titles
/// (the wideband left out, so no row needs its validity column; every reply good).
std::string simulatedPull(double seconds) {
  // The engine's clock is fixed at 0 and each row asks for its own time, so the same pull comes
  // out on every run.
  const SimEngine engine([] { return 0.0; });
  const std::vector<Channel> channels = Channels::all(ParamSet::all(true, {}), AuxGauge::builtIn());
  std::vector<std::string> keys;
  // One set of values is enough to learn which keys the engine supplies, before the writer puts
  // them in column order.
  for (const auto& [key, value] : engine.values(0.0)) {
    if (key != "afr") keys.push_back(key);
  }
  const std::vector<std::string> columns = PullWriter::columns(keys, channels);
  std::string csv;
  for (const std::string& title : PullWriter::header(columns, channels)) csv += (csv.empty() ? "" : ",") + title;
  csv += "\n";
  // The end is included here too: 48 seconds make 481 rows, the last at 48.00, so the replay is 48
  // s long.
  for (int row = 0; row <= seconds * 10; ++row) {
    const ChannelValues values = engine.values(row / 10.0);
    csv += NumberText::fixed(row / 10.0, 2);
    // at() throws for a key the engine does not supply, so the columns must be drawn from the keys
    // gathered above.
    for (const std::string& key : columns) csv += "," + NumberText::general(values.at(key), 6);
    csv += ",1\n";
  }
  return csv;
}

// Each test writes a pull, opens it in the model and then makes a bar over that model. The pointer
// helpers send events straight to the track's input widget, and time moves only when tick()
// advances the fake clock, so every position can be worked out beforehand.
class ReplayBarTest : public AppModelFixture, public testing::Test {
 protected:
  // The hidden kinds live in one object shared by the whole process, so what one test hides would
  // otherwise still be hidden in the next.
  ReplayBarTest() { ReplayFlags::shared().setHidden({}); }
  ~ReplayBarTest() override {
    // The bar goes first, so that clearing the hidden kinds does not reach a bar whose test is
    // over.
    bar_.reset();
    ReplayFlags::shared().setHidden({});
  }

  fs::path pull(const std::string& name, const std::string& csv) const {
    return home_.folder().write(data("pulls/" + name), csv);
  }

  /// A bar `width` wide over a model replaying `csv`.
  ReplayBar& open(const std::string& csv = hundredSeconds(), int width = 1400) {
    // A test that wrote its own rules before calling open() keeps them; the others get the three
    // above.
    if (!hasData("danger.txt")) writeData("danger.txt", rules);
    if (!model_) start();
    model_->openReplay(pull("pull-20240612-184501.csv", csv));
    // A pull the model refuses is reported here, rather than as puzzling values in the checks that
    // follow.
    EXPECT_EQ(model_->state().replayError, std::nullopt);
    bar_ = std::make_unique<ReplayBar>(*model_, ReplayFlags::shared());
    layOut(width);
    return *bar_;
  }
  /// Shown at `width` and the height the bar asks for there (the key row may wrap).
  void layOut(int width) {
    bar_->show();
    // The height depends on the width, so it is asked for at the new width. The grab afterwards
    // makes Qt finish the layout before any size is read.
    bar_->resize(width, bar_->heightForWidth(width));
    bar_->grab();
  }
  QImage shot() {
    const QImage image = bar_->grab().toImage();
    saveScreenshot(image);
    return image;
  }

  // Valid only while a replay is open; after EXIT there is none to refer to.
  ReplaySource& replay() { return *model_->state().replay; }
  const ReplayTimeline& window() const { return bar_->timeline(); }
  // togglePlay() works both ways and a new replay is already playing, so the state is checked
  // first to avoid starting a paused one.
  void pause() {
    if (model_->state().replayPlaying) model_->togglePlay();
  }
  // The seek moves only the source. The sync then carries the new position into the model's state,
  // which the bar follows.
  void moveTo(double seconds) {
    replay().seek(seconds);
    model_->syncReplay();
  }
  /// One display tick, 66 ms after the last on the model's clock.
  void tick() {
    // The clock moves first, since the tick plays on by the time passed. At 4x one tick is 0.264 s
    // of the pull.
    fakes_.clock.steady.advance(0.066);
    model_->onTick();
  }
  void click(BigButton& button) { QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center()); }

  // The pointer on the track, at a fraction of its width and `y` points from its top.
  void mouse(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held, double y = 20) {
    // The fraction may lie outside 0 to 1, which stands for a pointer dragged off the end of the
    // track. The event is delivered before the call returns, so its effect can be checked at once.
    ScrubInput& input = bar_->scrubBar().input();
    const QPointF at(x * input.width(), y);
    QMouseEvent event(type, at, input.mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&input, &event);
  }
  // These three follow Qt's rules for the two button arguments: a press counts its own button
  // among those held, a move names no button of its own, and a release no longer counts the one
  // let go.
  void press(Qt::MouseButton button, double x, double y = 20) { mouse(QEvent::MouseButtonPress, x, button, button, y); }
  void drag(Qt::MouseButton button, double x) { mouse(QEvent::MouseMove, x, Qt::NoButton, button); }
  void release(Qt::MouseButton button, double x, double y = 20) {
    mouse(QEvent::MouseButtonRelease, x, button, Qt::NoButton, y);
  }
  /// Notches of a wheel (three zoom in by 2, minus three out) over a fraction of the track.
  void wheel(double x, int notches) {
    ScrubInput& input = bar_->scrubBar().input();
    const QPointF at(x * input.width(), 20);
    // A notch is 120 units of angle. Zoom doubles for every 360, so 3 notches give a factor of 2
    // and 6 give 4.
    QWheelEvent event(at, input.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&input, &event);
  }
  /// A trackpad pinch of `magnification` (0.5 zooms in by 1.5, -0.5 out to half) over a fraction of
  /// the track.
  void pinch(double x, double magnification) {
    ScrubInput& input = bar_->scrubBar().input();
    const QPointF at(x * input.width(), 20);
    // The zoom is multiplied by one plus the magnification: 1 doubles it, and -0.75 leaves a
    // quarter, taking 8 to 2.
    QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              input.mapToGlobal(at), magnification, QPointF());
    QCoreApplication::sendEvent(&input, &event);
  }

  std::unique_ptr<ReplayBar> bar_;
};

TEST_F(ReplayBarTest, ANewReplayShowsTheWholePull) {
  ReplayBar& bar = open();
  EXPECT_EQ(window().length, 100);
  EXPECT_EQ(window().zoom, 1);
  EXPECT_EQ(window().start, 0);
  EXPECT_FALSE(window().held);
  EXPECT_FALSE(bar.zoomOutButton().isEnabled());
  EXPECT_TRUE(bar.zoomInButton().isEnabled());
  // The caption names what the button will do, so PAUSE shows that a new replay is already
  // playing.
  EXPECT_EQ(bar.playButton().fields().caption, "PAUSE");
  EXPECT_TRUE(bar.playButton().fields().primary);
  EXPECT_EQ(bar.speedButton().fields().caption, "1x");
  EXPECT_EQ(bar.restartButton().fields().caption, "|<");
  EXPECT_FALSE(bar.previousFlagButton().isEnabled()) << "no flag before 0";
  EXPECT_TRUE(bar.nextFlagButton().isEnabled());
  EXPECT_EQ(bar.previousFlagButton().toolTip(), "The flag before the playhead");
  EXPECT_EQ(bar.nextFlagButton().toolTip(), "The next flag");
  EXPECT_EQ(bar.zoomOutButton().fields().caption, "\u2212");
  EXPECT_EQ(bar.zoomOutButton().toolTip(), "Zoom out, about the playhead");
  EXPECT_EQ(bar.zoomInButton().toolTip(), "Zoom in, about the playhead");
  for (BigButton* button : {&bar.restartButton(), &bar.playButton(), &bar.exitButton(), &bar.zoomInButton()}) {
    EXPECT_EQ(button->height(), 56);
  }
  EXPECT_EQ(bar.restartButton().width(), 56);
  EXPECT_EQ(bar.playButton().width(), 110);
  EXPECT_EQ(bar.speedButton().width(), 70);
  EXPECT_EQ(bar.exitButton().width(), 160);
  EXPECT_EQ(bar.scrubBar().height(), 44);
  EXPECT_EQ(bar.infoText(), "pull-20240612-184501.csv   |   4 flags");
  EXPECT_EQ(bar.scrubBar().lanes(), (std::vector<DangerKind>{DangerKind::knock, DangerKind::coolant, DangerKind::revs}));
  EXPECT_TRUE(bar.flagKey().isVisibleTo(&bar));
  // Three chips for four flags: there is one for each kind, and the two knock flags share theirs.
  EXPECT_EQ(bar.flagKey().chips().size(), 3u);
  EXPECT_GE(bar.height(), 96);
  EXPECT_EQ(bar.restartButton().x(), 12);

  const QImage image = shot();
  // The point lies left of the first button, which starts at 12, so this is the bar's own
  // background.
  EXPECT_EQ(colorAt(image, {4, 4}), "#111a2c");
}

TEST_F(ReplayBarTest, ZoomButtonsStopAtOneAndSixtyFour) {
  ReplayBar& bar = open();
  // Paused, so the playhead stays at 50 while the window narrows around it.
  pause();
  moveTo(50);
  // Six doublings take 1 to 64. The window is then 100 / 64 = 1.5625 s wide and still has to hold
  // the playhead.
  for (int press = 0; press < 6; ++press) click(bar.zoomInButton());
  EXPECT_EQ(window().zoom, 64);
  EXPECT_FALSE(bar.zoomInButton().isEnabled());
  EXPECT_TRUE(bar.zoomOutButton().isEnabled());
  EXPECT_TRUE(window().contains(50));
  shot();
  for (int press = 0; press < 6; ++press) click(bar.zoomOutButton());
  EXPECT_EQ(window().zoom, 1);
  EXPECT_FALSE(bar.zoomOutButton().isEnabled());
}

TEST_F(ReplayBarTest, TheSpeedButtonStepsThroughTheSpeeds) {
  ReplayBar& bar = open();
  // Starts from the slowest speed, so seven presses pass through each of the others and the last
  // one wraps from 16x back to 0.25x.
  replay().speed = 0.25;
  model_->syncReplay();
  std::vector<std::string> captions = {bar.speedButton().fields().caption.toStdString()};
  for (int press = 0; press < 7; ++press) {
    click(bar.speedButton());
    captions.push_back(bar.speedButton().fields().caption.toStdString());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"0.25x", "0.5x", "1x", "2x", "4x", "8x", "16x", "0.25x"}));
}

TEST_F(ReplayBarTest, HidingEveryKindDisablesTheFlagJumpsButTheLineCountsAll) {
  ReplayBar& bar = open();
  pause();
  // At 40 there are flags on both sides, at 10 and 30 before it and at 60 and 80 after it, so both
  // jumps start out enabled.
  moveTo(40);
  EXPECT_TRUE(bar.previousFlagButton().isEnabled());
  EXPECT_TRUE(bar.nextFlagButton().isEnabled());
  for (FlagKeyView::Chip* chip : bar.flagKey().chips()) QTest::mouseClick(chip, Qt::LeftButton);
  EXPECT_FALSE(bar.previousFlagButton().isEnabled());
  EXPECT_FALSE(bar.nextFlagButton().isEnabled());
  EXPECT_TRUE(bar.scrubBar().warnings().empty());
  EXPECT_EQ(bar.scrubBar().lanes().size(), 3u) << "the lanes stay";
  // The line describes the file, so hiding kinds on the track does not change its count.
  EXPECT_EQ(bar.infoText(), "pull-20240612-184501.csv   |   4 flags");
  // The rules are listed in alphabetical order and once each: fbk fired twice, and comes second
  // although its flag is the earliest.
  EXPECT_EQ(ReplayBar::flagHelp(model_->state().replayWarnings),
            "The rules that fired:\ncoolant > 220\nfbk < -0.5\nrpm > 6500");
  shot();

  // Knock shown again: its two flags are back on the track and in the jumps.
  QTest::mouseClick(bar.flagKey().chips().front(), Qt::LeftButton);
  EXPECT_EQ(bar.scrubBar().warnings().size(), 2u);
  // With only knock shown, 40 lies between its flags at 10 and 60, so there is again one to jump
  // to each way.
  EXPECT_TRUE(bar.previousFlagButton().isEnabled());
  EXPECT_TRUE(bar.nextFlagButton().isEnabled());
}

TEST_F(ReplayBarTest, TheKeyRowBelongsToTheFileItWasMadeFor) {
  open();
  EXPECT_TRUE(bar_->flagKey().isVisibleTo(bar_.get()));
  // Kept so that the same entries can be put back, which shows that their absence alone hid the
  // row.
  const std::vector<ReplaySource::KeyEntry> key = ReplayFlags::shared().key();
  ReplayFlags::shared().setKey({});
  EXPECT_FALSE(bar_->flagKey().isVisibleTo(bar_.get())) << "no rules, no key";
  ReplayFlags::shared().setKey(key);
  EXPECT_TRUE(bar_->flagKey().isVisibleTo(bar_.get()));
  // The entries are still there; it is the mismatch with the file being replayed that hides the
  // row.
  ReplayFlags::shared().setUrl(fs::path("/elsewhere/pull-other.csv"));
  EXPECT_FALSE(bar_->flagKey().isVisibleTo(bar_.get())) << "another file's key";
}

TEST_F(ReplayBarTest, TheLineUnderTheTrackSaysWhatWasLeftOut) {
  // A time of nan and a time of inf both count as no time. The second case has one of each, which
  // also brings out the plural, and a column title that no channel has.
  const struct {
    std::string csv;
    std::string line;
  } cases[] = {
      {"Time (sec),RPM (rpm)\n0,1\nnan,1\n2,1\n", "pull-20240612-184501.csv   -   1 row with no time left out"},
      {"Time (sec),RPM (rpm),Mystery (x)\n0,1,1\ninf,1,1\nnan,1,1\n3,1,1\n",
       "pull-20240612-184501.csv   -   1 column(s) this build does not know, left empty   -   2 rows with no time left "
       "out"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file, so the name at the start of the line stays the same.
    const fs::path file = pull("pull-20240612-184501.csv", c.csv);
    const ReplaySource source(file, ParamSet::all(true, {}));
    EXPECT_EQ(ReplayBar::fileText(source).toStdString(), c.line);
  }
  // No flags give an empty text rather than a count of 0, so nothing is added to the line.
  EXPECT_EQ(ReplayBar::flagCountText({}), "");
  const ReplaySource::Warning one{.start = 1, .end = 2, .key = "fbk", .rule = "fbk < -0.5", .rows = 2};
  EXPECT_EQ(ReplayBar::flagCountText(std::vector{one}), "   |   1 flag");
  EXPECT_EQ(ReplayBar::flagHelp(std::vector{one, one}), "The rules that fired:\nfbk < -0.5");
}

TEST_F(ReplayBarTest, TheLineNeverWraps) {
  open();
  // Measured while the bar is 1400 wide, as the height of a single line to compare with after
  // narrowing.
  const int height = bar_->infoLine().height();
  layOut(760);  // the track gets only a few dozen points
  EXPECT_EQ(bar_->infoLine().height(), height);
  EXPECT_LT(bar_->infoLine().width(), 200);
  shot();
}

TEST_F(ReplayBarTest, HoldAndFollowByHandTheKeysAndTheButtons) {
  ReplayBar& bar = open();
  pause();
  moveTo(50);
  // Each step acts on the state left by the one before, so the order of the table matters and the
  // name says which step failed.
  struct Step {
    const char* name;
    std::function<void()> act;
    double start;
    bool held;
    bool dragging;
  };
  // Two zooms make the window 25 s wide, from 37.5. The left press at 0.2 seeks to 42.5 and the
  // drag to 0.9 to 60. The right drag from 0.5 to 0.1 slides by 0.4 of 25 s, to 47.5. Zooming to
  // 12.5 s around 60 gives 53.75, and dragging half a width to the right takes off 6.25, back to
  // 47.5. PLAY, pressed twice so the replay ends paused, leaves the start alone because 60 is
  // still in view.
  const Step steps[] = {
      {"zoom in twice", [&] { click(bar.zoomInButton()), click(bar.zoomInButton()); }, 37.5, false, false},
      {"left press seeks and holds", [&] { press(Qt::LeftButton, 0.2); }, 37.5, true, true},
      {"left drag moves the playhead, not the window", [&] { drag(Qt::LeftButton, 0.9); }, 37.5, true, true},
      {"left release follows", [&] { release(Qt::LeftButton, 0.9); }, 37.5, false, false},
      {"right press grabs", [&] { press(Qt::RightButton, 0.5); }, 37.5, true, true},
      {"right drag slides", [&] { drag(Qt::RightButton, 0.1); }, 47.5, true, true},
      {"right release keeps the hold", [&] { release(Qt::RightButton, 0.1); }, 47.5, true, false},
      {"a zoom button lets go", [&] { click(bar.zoomInButton()); }, 53.75, false, false},
      {"slid away", [&] { press(Qt::RightButton, 0.5), drag(Qt::RightButton, 1.0), release(Qt::RightButton, 1); },
       47.5, true, false},
      {"PLAY lets go", [&] { click(bar.playButton()), click(bar.playButton()); }, 47.5, false, false},
      {"slid before the playhead", [&] { press(Qt::RightButton, 0), drag(Qt::RightButton, 1.0), release(Qt::RightButton, 1); },
       35, true, false},
      // The step's count re-centres on the playhead at 60, and 61 is then inside.
      {"a keyboard step lets go and re-centres", [&] { model_->stepReplay(1); }, 53.75, false, false},
      {"slid again", [&] { press(Qt::RightButton, 0.5), drag(Qt::RightButton, 1.0), release(Qt::RightButton, 1); }, 47.5,
       true, false},
      {"a backward seek lets go", [&] { moveTo(20); }, 13.75, false, false},
      {"zoomed out to 1", [&] { click(bar.zoomOutButton()), click(bar.zoomOutButton()), click(bar.zoomOutButton()); }, 0,
       false, false},
      {"right press at zoom 1 does nothing", [&] { press(Qt::RightButton, 0.5); }, 0, false, false},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_DOUBLE_EQ(window().start, step.start) << step.name;
    EXPECT_EQ(window().held, step.held) << step.name;
    EXPECT_EQ(bar.dragging(), step.dragging) << step.name;
  }
  // The right press at zoom 1 has not moved the playhead either: it is still where the last seek
  // left it.
  EXPECT_DOUBLE_EQ(model_->state().replayPos, 20);
}

TEST_F(ReplayBarTest, EachGestureOnTheTrackLeavesTheWindowWhereItShould) {
  ReplayBar& bar = open();
  pause();
  moveTo(50);
  const double strip = ScrubBar::trackHeight - 2;  // the overview strip along the track's bottom
  // Here too each step continues from the last. Both ends of the window are given, so a wrong
  // width shows up as well as a wrong start.
  struct Step {
    const char* name;
    std::function<void()> act;
    double zoom;
    double from;  // the window, as the timeline reads it
    double to;
    bool held;
    bool dragging;
    double position;
  };
  // A zoom keeps its centre at the same fraction of the track. The playhead at 30 is at 0.3 of the
  // pull, so at zoom 4 the window starts at 30 - 0.3 * 25 = 22.5. Once slid away, the pointer is
  // the centre: 60 at the middle gives 53.75 at zoom 8. The pinch at the right end keeps 66.25
  // there and widens to 50 s, which takes in 22.5 and ends the hold. That playhead is then at
  // 0.125, so the last zoom starts at 22.5 - 3.125 = 19.375.
  const Step steps[] = {
      {"a click on the whole pull seeks there", [&] { press(Qt::LeftButton, 0.3), release(Qt::LeftButton, 0.3); }, 1, 0,
       100, false, false, 30},
      {"the wheel zooms about the playhead", [&] { wheel(0.9, 6); }, 4, 22.5, 47.5, false, false, 30},
      {"a click on the overview strip seeks in the window, not in the whole pull",
       [&] { press(Qt::LeftButton, 0.8, strip), release(Qt::LeftButton, 0.8, strip); }, 4, 22.5, 47.5, false, false, 42.5},
      {"a left drag past the left end seeks to the window's start and holds it",
       [&] { press(Qt::LeftButton, 0.5), drag(Qt::LeftButton, -0.4); }, 4, 22.5, 47.5, true, true, 22.5},
      {"letting go follows the playhead", [&] { release(Qt::LeftButton, -0.4); }, 4, 22.5, 47.5, false, false, 22.5},
      {"a right drag slides the window off the playhead",
       [&] { press(Qt::RightButton, 1), drag(Qt::RightButton, 0), release(Qt::RightButton, 0); }, 4, 47.5, 72.5, true,
       false, 22.5},
      {"the wheel zooms a slid window about the pointer", [&] { wheel(0.5, 3); }, 8, 53.75, 66.25, true, false, 22.5},
      {"a pinch out that brings the playhead into the slid window lets it go", [&] { pinch(1, -0.75); }, 2, 16.25,
       66.25, false, false, 22.5},
      {"a pinch in zooms about the playhead again", [&] { pinch(0.9, 1); }, 4, 19.375, 44.375, false, false, 22.5},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_DOUBLE_EQ(model_->state().replayPos, step.position) << step.name;
    EXPECT_EQ(window().zoom, step.zoom) << step.name;
    EXPECT_DOUBLE_EQ(window().time(0), step.from) << step.name;
    EXPECT_DOUBLE_EQ(window().end(), step.to) << step.name;
    EXPECT_EQ(window().held, step.held) << step.name;
    EXPECT_EQ(bar.dragging(), step.dragging) << step.name;
  }
  shot();
}

TEST_F(ReplayBarTest, PlayingAtFourTimesNeverCountsAsAJump) {
  ReplayBar& bar = open();
  pause();
  moveTo(10);
  click(bar.zoomInButton());
  click(bar.zoomInButton());  // 25 s wide: 7.5 to 32.5
  // Dragging from the right end to the left slides the window by its full width, from 7.5 to 32.5,
  // clear of the playhead at 10.
  press(Qt::RightButton, 1);
  drag(Qt::RightButton, 0);
  release(Qt::RightButton, 0);
  ASSERT_EQ(window().start, 32.5);
  ASSERT_TRUE(window().held);

  replay().speed = 4;
  click(bar.playButton());  // PLAY follows the playhead: back on 10, let go
  EXPECT_FALSE(window().held);
  // Centred on 10, a window of 25 s would start at -2.5, so it stops at the beginning of the pull.
  EXPECT_EQ(window().start, 0);
  // Slid ahead of the playhead while it plays; ticks 66 ms apart never let go.
  press(Qt::RightButton, 1);
  drag(Qt::RightButton, 0);
  release(Qt::RightButton, 0);
  ASSERT_EQ(window().start, 25);
  ASSERT_TRUE(window().held);
  int ticks = 0;
  // The playhead has 15 s to cover from 10 to 25 at 0.264 s a tick, which takes 57 ticks. A tick
  // mistaken for a seek would let go early and move the start.
  while (!window().contains(model_->state().replayPos)) {
    tick();
    ++ticks;
    ASSERT_EQ(window().start, 25) << "at " << model_->state().replayPos;
  }
  EXPECT_GT(ticks, 50);
  EXPECT_FALSE(window().held) << "the playhead reached the window";
  while (window().start == 25 && model_->state().replayPos < 100) tick();
  EXPECT_GT(model_->state().replayPos, 50) << "the window moves only once the playhead leaves it";
  // The window moves on the first tick past 50, and one tick at 4x covers 0.264 s, so the playhead
  // cannot have got further than this.
  EXPECT_LT(model_->state().replayPos, 50.3);
  EXPECT_TRUE(window().contains(model_->state().replayPos));
}

TEST_F(ReplayBarTest, DraggingWhilePlayingNeverMovesTheWindow) {
  ReplayBar& bar = open();
  pause();
  moveTo(20);
  click(bar.zoomInButton());
  click(bar.zoomInButton());  // 15 to 40
  replay().speed = 16;
  click(bar.playButton());
  press(Qt::LeftButton, 0.5);  // seeks to 20
  for (int i = 0; i < 40; ++i) tick();  // 16x: some 42 s further, far past the window
  EXPECT_GT(model_->state().replayPos, 40);
  // The window ends at 40 and the playhead is already beyond it, but the button is still down and
  // that holds the window.
  EXPECT_EQ(window().start, 15);
  release(Qt::LeftButton, 0.5);
  EXPECT_TRUE(window().contains(model_->state().replayPos)) << "let go, it follows";
}

TEST_F(ReplayBarTest, ExitReplayDropsTheBar) {
  ReplayBar& bar = open();
  click(bar.exitButton());
  EXPECT_FALSE(model_->state().replay);
  // The test owns the bar, so it still exists after the replay has ended and can be asked whether
  // it hid itself.
  EXPECT_TRUE(bar.isHidden());
}

TEST_F(ReplayBarTest, TheLogSectionMakesAFreshBarForEachReplay) {
  writeData("danger.txt", rules);
  // The root view is made over a model with no replay, so at first there is no bar to find.
  start();
  LogRootView root(*model_);
  root.resize(1400, 800);
  EXPECT_EQ(root.replayBar(), nullptr);

  model_->openReplay(pull("pull-20240612-184501.csv", hundredSeconds()));
  auto* first = dynamic_cast<ReplayBar*>(root.replayBar());
  // An assertion, because the lines below go through the pointer and must not run on a null one.
  ASSERT_NE(first, nullptr);
  click(first->zoomInButton());
  EXPECT_EQ(first->timeline().zoom, 2);
  saveScreenshot(root.grab().toImage());

  model_->openReplay(pull("pull-20240612-190000.csv", hundredSeconds()));
  auto* second = dynamic_cast<ReplayBar*>(root.replayBar());
  ASSERT_NE(second, nullptr);
  // Only the old pointer's value is used once the second replay is open; nothing is called through
  // it.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->timeline().zoom, 1) << "a new replay starts at zoom 1";

  click(second->exitButton());
  EXPECT_EQ(root.replayBar(), nullptr);
}

TEST_F(ReplayBarTest, TriedAsANewUserWould) {
  // Written before open(), which then leaves it alone. With one rule there is one kind, so the
  // only chip is knock.
  writeData("danger.txt", "fbk < -0.5\n");
  ReplayBar& bar = open(simulatedPull(48));
  ASSERT_FALSE(model_->state().replayWarnings.empty()) << "the simulator knocks during each pull";
  EXPECT_EQ(window().length, 48);

  // Play at 4x for two seconds.
  while (model_->state().replaySpeedX != 4) click(bar.speedButton());
  for (int i = 0; i < 30; ++i) tick();
  // 30 ticks of 0.066 s at 4x come to 7.92 s of the pull.
  EXPECT_NEAR(model_->state().replayPos, 30 * 0.066 * 4, 1e-6);
  EXPECT_EQ(window().zoom, 1);
  shot();

  // Jump to the next knock, then hide KNOCK: no jump is left.
  click(bar.playButton());
  // Playback has just been paused, so the position read next is exactly where the jump landed.
  click(bar.nextFlagButton());
  const double first = model_->state().replayPos;
  EXPECT_GT(first, 30 * 0.066 * 4);
  FlagKeyView::Chip* knock = bar.flagKey().chips().front();
  ASSERT_EQ(knock->entry().kind, DangerKind::knock);
  QTest::mouseClick(knock, Qt::LeftButton);
  EXPECT_FALSE(bar.nextFlagButton().isEnabled());
  EXPECT_FALSE(bar.previousFlagButton().isEnabled());
  // The second click on the chip shows the kind again, and with it the jumps come back.
  QTest::mouseClick(knock, Qt::LeftButton);
  click(bar.nextFlagButton());
  EXPECT_GT(model_->state().replayPos, first);

  // Wheel-zoom three notches, then slide with the right button.
  ScrubInput& input = bar.scrubBar().input();
  // Built by hand, since the local name hides the fixture's helper. An angle of 360 is three
  // notches, which zooms by 2.
  QWheelEvent wheel(QPointF(input.width() / 2.0, 20), input.mapToGlobal(QPointF(input.width() / 2.0, 20)), QPoint(),
                    QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&input, &wheel);
  EXPECT_EQ(window().zoom, 2);
  EXPECT_TRUE(bar.zoomOutButton().isEnabled());
  const double before = window().start;
  press(Qt::RightButton, 0.5);
  // At zoom 2 the window is 24 s wide, so a quarter of the track slides it up to 6 s later; the
  // end of the pull can stop it sooner.
  drag(Qt::RightButton, 0.25);
  release(Qt::RightButton, 0.25);
  EXPECT_NE(window().start, before);
  EXPECT_TRUE(window().held);
  shot();

  click(bar.exitButton());
  EXPECT_FALSE(model_->state().replay);
}

}  // namespace
}  // namespace vantrel::test

// The logger's keys: which key presses act, on what, and which reach the window untouched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "model/KeyShortcuts.h"
#include "model/ListenModel.h"
#include "model/SuiteState.h"

namespace vantrel::test {
namespace {

using Press = KeyShortcuts::Press;
using Context = KeyShortcuts::Context;
using Decision = KeyShortcuts::Decision;
using Action = KeyShortcuts::Action;
using PanelKind = AppModel::Panel::Kind;

// The text is passed apart from the key code because the two can disagree: page digits are decided
// by the text, as the row for a digit with no text shows. Without a third argument no modifier is
// down.
Press key(int k, QString text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {.key = k, .modifiers = modifiers, .text = std::move(text)};
}
// Takes the press by value, so marking it as an auto-repeat leaves the caller's press as it was.
Press held(Press press) {
  press.autoRepeat = true;
  return press;
}

// A default decision carries no action and does not swallow the press, so the window still gets
// it.
const Decision passes{};
Decision does(Action action) { return {.action = action, .swallow = true}; }
// The key belongs to the logger but has nothing to do now. It differs from `passes` only in the
// swallow flag, which is why the table compares that flag on its own.
const Decision swallowedOnly = does(Action::none);
// The panel is the one to end up with, not the one to flip: closing is expressed as setPanel with
// Kind::none.
Decision shows(PanelKind panel) { return {.action = Action::setPanel, .swallow = true, .panel = panel}; }
// The page counts from zero, so the digit 1 selects page 0 and 9 selects page 8.
Decision selects(std::int64_t page) { return {.action = Action::selectPage, .swallow = true, .page = page}; }

// The Log section on the MAIN board, nothing open, nothing live.
const Context onTheBoard{};
// Changes a copy of the board context, so each context below states only what differs from it. The
// contexts are built during static initialization in the order they stand here, so onTheBoard has
// to stay above them.
Context with(std::function<void(Context&)> change) {
  Context c = onTheBoard;
  change(c);
  return c;
}
const Context inTextField = with([](Context& c) { c.textField = true; });
const Context underModal = with([](Context& c) { c.modal = true; });
const Context titleScreen = with([](Context& c) { c.showIntro = true; });
const Context listen = with([](Context& c) { c.section = SuiteSection::listen; });
const Context listenRecording = with([](Context& c) {
  c.section = SuiteSection::listen;
  c.listenRecording = true;
});
const Context tune = with([](Context& c) { c.section = SuiteSection::tune; });
// Full screen is set so that Escape would have something to leave. Without it the Tune row for
// Escape could not tell a key that is passed on from one that finds nothing to close.
const Context tuneFullScreen = with([](Context& c) {
  c.section = SuiteSection::tune;
  c.fullScreen = true;
});
const Context live = with([](Context& c) { c.live = true; });
const Context replaying = with([](Context& c) { c.replaying = true; });
const Context logsOpen = with([](Context& c) { c.panel = PanelKind::logs; });
const Context diagOpen = with([](Context& c) { c.panel = PanelKind::diag; });
// The first user page: 0 is MAIN and 1 is PERF. F7 is refused on both this page and PERF, so two
// contexts are needed to show that it acts on page 0 alone.
const Context userPage = with([](Context& c) { c.page = 2; });
const Context fullScreen = with([](Context& c) { c.fullScreen = true; });
// All three things Escape can close are open at once, so the row that uses this proves the panel
// goes first. The context below drops the panel to prove that the replay goes before full screen.
const Context everythingToClose = with([](Context& c) {
  c.panel = PanelKind::codes;
  c.replaying = true;
  c.fullScreen = true;
});
const Context replayInFullScreen = with([](Context& c) {
  c.replaying = true;
  c.fullScreen = true;
});

const QString one = QStringLiteral("1");

TEST(KeyShortcuts, DecidesEveryKeyByWhereItLands) {
  struct Case {
    const char* what;
    Press press;
    Context context;
    Decision expected;
  };
  // The rows are grouped by the order in which the rules win: what blocks the keys, then the
  // section, then held keys, then the replay, then the plain board. A new key usually needs a row
  // in several groups, since the same press can pass, be swallowed or act depending on the
  // context. F8 alone passes under an alert, flips the logs in LISTEN, passes in Tune and opens a
  // panel on the board.
  const std::vector<Case> cases = {
      // A text field, a modal, an open menu and the title screen come first.
      {"a digit typed into a field", key(Qt::Key_3, "3"), inTextField, passes},
      {"Escape in a field", key(Qt::Key_Escape), inTextField, passes},
      {"F5 in a field", key(Qt::Key_F5), with([](Context& c) { c.textField = c.live = true; }), passes},
      {"F8 under an alert", key(Qt::Key_F8), underModal, passes},
      {"Escape under an alert", key(Qt::Key_Escape), underModal, passes},
      {"a digit under an alert", key(Qt::Key_1, one), underModal, passes},
      {"F5 with a menu open", key(Qt::Key_F5), with([](Context& c) { c.modal = c.live = true; }), passes},
      {"F8 on the title screen", key(Qt::Key_F8), titleScreen, passes},
      {"Escape on the title screen", key(Qt::Key_Escape), titleScreen, passes},
      {"a digit on the title screen", key(Qt::Key_1, one), titleScreen, passes},
      // LISTEN: only F8, also held, and swallowed without a flip while LISTEN records.
      {"F8 in LISTEN", key(Qt::Key_F8), listen, does(Action::flipListenLogs)},
      {"F8 held in LISTEN", held(key(Qt::Key_F8)), listen, does(Action::flipListenLogs)},
      {"F8 during a LISTEN recording", key(Qt::Key_F8), listenRecording, swallowedOnly},
      {"Escape in LISTEN", key(Qt::Key_Escape), listen, passes},
      {"a digit in LISTEN", key(Qt::Key_2, "2"), listen, passes},
      {"F5 in LISTEN", key(Qt::Key_F5), listen, passes},
      {"F11 in LISTEN", key(Qt::Key_F11), listen, passes},
      // Tune: only F11; Escape does not leave full screen there.
      {"F11 in Tune", key(Qt::Key_F11), tune, does(Action::toggleFullScreen)},
      {"Escape in Tune", key(Qt::Key_Escape), tuneFullScreen, passes},
      {"F8 in Tune", key(Qt::Key_F8), tune, passes},
      {"a digit in Tune", key(Qt::Key_1, one), tune, passes},
      // Held keys: the ones that act once, and the ones that repeat.
      {"F5 held", held(key(Qt::Key_F5)), live, swallowedOnly},
      {"F6 held", held(key(Qt::Key_F6)), onTheBoard, swallowedOnly},
      {"F8 held", held(key(Qt::Key_F8)), onTheBoard, swallowedOnly},
      {"F11 held", held(key(Qt::Key_F11)), onTheBoard, swallowedOnly},
      {"Escape held", held(key(Qt::Key_Escape)), logsOpen, swallowedOnly},
      {"Space held in a replay", held(key(Qt::Key_Space, " ")), replaying, swallowedOnly},
      {"a digit held", held(key(Qt::Key_1, one)), onTheBoard, swallowedOnly},
      {"Right held in a replay", held(key(Qt::Key_Right)), replaying, does(Action::stepForward)},
      {"Left held in a replay", held(key(Qt::Key_Left)), replaying, does(Action::stepBack)},
      {"Page Up held", held(key(Qt::Key_PageUp)), onTheBoard, does(Action::raiseShiftRpm)},
      {"Page Down held in a replay", held(key(Qt::Key_PageDown)), replaying, does(Action::nextWarning)},
      // The replay's keys, and the same keys without a replay.
      {"Space in a replay", key(Qt::Key_Space, " "), replaying, does(Action::togglePlay)},
      {"Page Up in a replay", key(Qt::Key_PageUp), replaying, does(Action::previousWarning)},
      {"Page Down in a replay", key(Qt::Key_PageDown), replaying, does(Action::nextWarning)},
      {"Left in a replay", key(Qt::Key_Left), replaying, does(Action::stepBack)},
      {"Right in a replay", key(Qt::Key_Right), replaying, does(Action::stepForward)},
      {"Space without a replay", key(Qt::Key_Space, " "), onTheBoard, passes},
      {"Left without a replay", key(Qt::Key_Left), onTheBoard, passes},
      {"Right without a replay", key(Qt::Key_Right), onTheBoard, passes},
      {"Page Up without a replay", key(Qt::Key_PageUp), onTheBoard, does(Action::raiseShiftRpm)},
      {"Page Down without a replay", key(Qt::Key_PageDown), onTheBoard, does(Action::lowerShiftRpm)},
      // Escape: the panel, then the replay, then full screen, then nothing.
      {"Escape with a panel, a replay and full screen", key(Qt::Key_Escape), everythingToClose,
       shows(PanelKind::none)},
      {"Escape with a replay in full screen", key(Qt::Key_Escape), replayInFullScreen, does(Action::closeReplay)},
      {"Escape in full screen", key(Qt::Key_Escape), fullScreen, does(Action::toggleFullScreen)},
      {"Escape with nothing to close", key(Qt::Key_Escape), onTheBoard, swallowedOnly},
      // The main keys.
      {"F11", key(Qt::Key_F11), onTheBoard, does(Action::toggleFullScreen)},
      {"F11 in full screen", key(Qt::Key_F11), fullScreen, does(Action::toggleFullScreen)},
      {"F5 live", key(Qt::Key_F5), live, does(Action::toggleRecording)},
      {"F5 not live", key(Qt::Key_F5), onTheBoard, swallowedOnly},
      {"F5 with Ctrl", key(Qt::Key_F5, {}, Qt::ControlModifier), live, does(Action::toggleRecording)},
      {"F6 with Alt", key(Qt::Key_F6, {}, Qt::AltModifier), onTheBoard, does(Action::resetMinMax)},
      {"F6 in a replay", key(Qt::Key_F6), replaying, does(Action::resetMinMax)},
      {"F7 on MAIN", key(Qt::Key_F7), onTheBoard, does(Action::restoreDefaultLayout)},
      {"F7 over the logs", key(Qt::Key_F7), logsOpen, swallowedOnly},
      {"F7 on a user page", key(Qt::Key_F7), userPage, swallowedOnly},
      {"F7 on PERF", key(Qt::Key_F7), with([](Context& c) { c.page = 1; }), swallowedOnly},
      {"F8 opens the logs", key(Qt::Key_F8), onTheBoard, shows(PanelKind::logs)},
      {"F8 closes the logs", key(Qt::Key_F8), logsOpen, shows(PanelKind::none)},
      {"F8 over DIAG", key(Qt::Key_F8), diagOpen, shows(PanelKind::logs)},
      {"F9 opens DIAG", key(Qt::Key_F9), onTheBoard, shows(PanelKind::diag)},
      {"F9 closes DIAG", key(Qt::Key_F9), diagOpen, shows(PanelKind::none)},
      {"F9 over the logs", key(Qt::Key_F9), logsOpen, shows(PanelKind::diag)},
      {"F10 is not a key of the logger", key(Qt::Key_F10), onTheBoard, passes},
      {"F12 neither", key(Qt::Key_F12), onTheBoard, passes},
      // The page digits, read from what the key types.
      {"1", key(Qt::Key_1, one), onTheBoard, selects(0)},
      {"2", key(Qt::Key_2, "2"), logsOpen, selects(1)},
      {"9", key(Qt::Key_9, "9"), onTheBoard, selects(8)},
      {"0", key(Qt::Key_0, "0"), onTheBoard, passes},
      {"a letter", key(Qt::Key_A, "a"), onTheBoard, passes},
      {"Ctrl+1", key(Qt::Key_1, one, Qt::ControlModifier), onTheBoard, passes},
      {"Alt+1", key(Qt::Key_1, one, Qt::AltModifier), onTheBoard, passes},
      {"Meta+1", key(Qt::Key_1, one, Qt::MetaModifier), onTheBoard, passes},
      {"Shift+1 types !", key(Qt::Key_Exclam, "!", Qt::ShiftModifier), onTheBoard, passes},
      {"a layout whose shifted key types 1", key(Qt::Key_1, one, Qt::ShiftModifier), onTheBoard, selects(0)},
      {"keypad 3", key(Qt::Key_3, "3", Qt::KeypadModifier), onTheBoard, selects(2)},
      {"a digit in a replay", key(Qt::Key_4, "4"), replaying, selects(3)},
      {"a digit with no text", key(Qt::Key_5), onTheBoard, passes},
  };
  for (const Case& c : cases) {
    const Decision got = KeyShortcuts::decide(c.press, c.context);
    // Action and swallow are compared first so that a failure names the differing part. The
    // comparison of the whole decision then covers the panel and the page as well.
    EXPECT_EQ(got.action, c.expected.action) << c.what;
    EXPECT_EQ(got.swallow, c.expected.swallow) << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(KeyShortcuts, HeldFunctionKeysEscapeSpaceAndDigitsActOnceWhileArrowsAndPagesRepeat) {
  // This answer depends on the key alone, while decide also weighs the context: F8 is listed here,
  // yet the table has a held F8 flip the logs in LISTEN. The LISTEN rule therefore has to win over
  // this one.
  const std::vector<int> once = {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11,
                                 Qt::Key_Escape, Qt::Key_Space, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4,
                                 Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
  for (int k : once) EXPECT_TRUE(KeyShortcuts::ignoresRepeat(k)) << std::hex << k;
  // Keys that are meant to repeat stand beside keys the logger does not use, such as 0 and F10.
  // Zero is the digit left out because pages are picked with 1 to 9.
  for (int k : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Right, Qt::Key_0, Qt::Key_F10, Qt::Key_F12,
                Qt::Key_Up, Qt::Key_A}) {
    EXPECT_FALSE(KeyShortcuts::ignoresRepeat(k)) << std::hex << k;
  }
}

// 41 rows, one a second: a recording of 40 s.
std::string fortySeconds() {
  std::string csv = "Time (sec),RPM (rpm),Throttle (%)\n";
  // The loop includes both 0 and 40, which makes 41 rows but a length of 40 s. The cursor checks
  // below step by 5 s and stay well inside that.
  for (int second = 0; second <= 40; ++second) csv += std::to_string(second) + ",3000,20\n";
  return csv;
}

// The keys carried out on real models.
class KeyShortcutsOnTheModels : public AppModelFixture, public testing::Test {
 protected:
  // The suite's settings file lies in the test's own home folder, so no run sees the choices of
  // another. home_ comes from the fixture base, which is constructed before suite_. The argument
  // keeps the title screen away, on which the table expects keys to pass without acting.
  KeyShortcutsOnTheModels()
      : suite_(QString::fromStdString((home_.path() / "defaults.ini").string()), {QStringLiteral("--no-intro")}) {}

  // Presses `press` as the key filter does; whether it was swallowed.
  bool press(const Press& press, bool fullScreen = false) {
    // The context is read afresh from the models for each press, so a press sees what the one
    // before it did. Full screen is the exception: it is whatever the test passes in, because
    // there is no window here to ask.
    const Decision decision =
        KeyShortcuts::decide(press, KeyShortcuts::context(*model_, suite_, listen_, false, false, fullScreen));
    // Carried out even when the decision holds no action, which also checks that such a decision
    // leaves the models alone. The full-screen callback only counts its calls and does not change
    // what the next press is told.
    KeyShortcuts::perform(decision, *model_, listen_, [this] { ++fullScreenToggles_; });
    return decision.swallow;
  }

  // Declared after the fixture's members, which both models are built from, and destroyed before
  // them.
  SuiteState suite_;
  ListenModel listen_{fakes_.clock, fakes_.executor};
  int fullScreenToggles_ = 0;
};

TEST_F(KeyShortcutsOnTheModels, FunctionKeysOpenPanelsAndDigitsSelectPages) {
  // Two user pages follow the two built-in ones, so they get the numbers 2 and 3, and the digits 3
  // and 4 reach them.
  writeData("pages.txt", "page One\n  group G\npage Two\n  group G\n");
  start();
  ASSERT_EQ(model_->state().pages.size(), 2u);
  EXPECT_TRUE(press(key(Qt::Key_F8)));
  EXPECT_EQ(model_->state().panel.kind, PanelKind::logs);
  // F9 goes straight from the logs to DIAG, with no press in between to close the first panel.
  EXPECT_TRUE(press(key(Qt::Key_F9)));
  EXPECT_EQ(model_->state().panel.kind, PanelKind::diag);
  EXPECT_TRUE(press(key(Qt::Key_Escape)));
  EXPECT_EQ(model_->state().panel.kind, PanelKind::none);

  // Digit 4 selects page 3, the last one there is. That makes the next digit, 5, the first that
  // points past the end: it is still decided as selectPage and swallowed, and the model is what
  // refuses it.
  EXPECT_TRUE(press(key(Qt::Key_4, "4")));
  EXPECT_EQ(model_->state().page, 3);
  EXPECT_TRUE(press(key(Qt::Key_5, "5")));  // no third user page: nothing changes
  EXPECT_EQ(model_->state().page, 3);
  EXPECT_TRUE(press(key(Qt::Key_F8)));
  EXPECT_TRUE(press(key(Qt::Key_2, "2")));  // selecting a page closes the panel
  EXPECT_EQ(model_->state().page, 1);
  EXPECT_EQ(model_->state().panel.kind, PanelKind::none);
  // With Ctrl the press is not swallowed, and the page stays at 1 where a plain 1 would have gone
  // to page 0.
  EXPECT_FALSE(press(key(Qt::Key_1, one, Qt::ControlModifier)));
  EXPECT_EQ(model_->state().page, 1);
}

TEST_F(KeyShortcutsOnTheModels, PageKeysStepTheShiftLightWithinItsRange) {
  // Starts 50 below the upper limit, so that one press up runs into it.
  writeData("settings.txt", "shift_rpm=8950\n");
  start();
  EXPECT_TRUE(press(key(Qt::Key_PageUp)));
  EXPECT_EQ(model_->state().shiftRpm, 9000);  // held to 9000
  // Each press takes off 100, and held presses count as well: 9000, 8900, 8800.
  EXPECT_TRUE(press(held(key(Qt::Key_PageDown))));
  EXPECT_TRUE(press(held(key(Qt::Key_PageDown))));
  EXPECT_EQ(model_->state().shiftRpm, 8800);
  // The file is read back without closing the model, so a step has to be saved as it is made and
  // not at the end.
  EXPECT_NE(readData("settings.txt").find("shift_rpm=8800"), std::string::npos);
}

TEST_F(KeyShortcutsOnTheModels, EachEscapeClosesOneThingInAReplay) {
  start();
  model_->openReplay(home_.folder().write(data("pulls/pull-20240612-184501.csv"), fortySeconds()));
  ASSERT_TRUE(model_->state().replay);
  // Playback is stopped and the model's copy of the replay state brought up to date, so that from
  // here only the keys move the position and the exact comparisons hold.
  model_->state().replay->playing = false;
  model_->syncReplay();

  // A step is 5 s: two presses to the right, one of them held, lead to 10, and one to the left
  // back to 5.
  EXPECT_TRUE(press(key(Qt::Key_Right)));
  EXPECT_TRUE(press(held(key(Qt::Key_Right))));
  EXPECT_DOUBLE_EQ(model_->state().replayPos, 10);
  EXPECT_TRUE(press(key(Qt::Key_Left)));
  EXPECT_DOUBLE_EQ(model_->state().replayPos, 5);
  EXPECT_TRUE(press(key(Qt::Key_Space, " ")));
  EXPECT_TRUE(model_->state().replayPlaying);
  EXPECT_TRUE(press(held(key(Qt::Key_Space, " "))));  // held: still playing
  EXPECT_TRUE(model_->state().replayPlaying);
  // Puts in a maximum first, since F6 on an empty map would prove nothing.
  state().ext.max["rpm"] = 3000;
  EXPECT_TRUE(press(key(Qt::Key_F6)));
  EXPECT_TRUE(model_->state().ext.max.empty());
  // The value is noted and not assumed, because only its staying the same matters: in a replay
  // Page Up means previousWarning, not raiseShiftRpm.
  const std::int64_t shift = model_->state().shiftRpm;
  EXPECT_TRUE(press(key(Qt::Key_PageUp)));
  EXPECT_EQ(model_->state().shiftRpm, shift);  // a jump between warnings instead

  // Opens a panel over the replay so that three things are there to close. The first Escape takes
  // the panel and leaves the replay, the second takes the replay, and only the third asks to leave
  // full screen. The count stays 0 until then.
  EXPECT_TRUE(press(key(Qt::Key_F8)));
  EXPECT_TRUE(press(key(Qt::Key_Escape), true));
  EXPECT_EQ(model_->state().panel.kind, PanelKind::none);
  EXPECT_TRUE(model_->state().replay);
  EXPECT_TRUE(press(key(Qt::Key_Escape), true));
  EXPECT_FALSE(model_->state().replay);
  EXPECT_EQ(fullScreenToggles_, 0);
  EXPECT_TRUE(press(key(Qt::Key_Escape), true));
  EXPECT_EQ(fullScreenToggles_, 1);
  // With nothing left to close the key is still swallowed, but the count stays at 1.
  EXPECT_TRUE(press(key(Qt::Key_Escape), false));
  EXPECT_EQ(fullScreenToggles_, 1);
}

TEST_F(KeyShortcutsOnTheModels, InListenOnlyF8ActsAndNotDuringARecording) {
  writeData("settings.txt", "simulate=yes\nlisten_video=0\n");
  start();
  // LISTEN gets its pointer to the logger model here, before listen_.start() below.
  listen_.log = model_.get();
  suite_.setSection(SuiteSection::listen);
  EXPECT_TRUE(press(key(Qt::Key_F8)));
  EXPECT_TRUE(listen_.showLogs());
  // A held F8 flips the logs a second time, back to hidden. On the board the same held key would
  // do nothing.
  EXPECT_TRUE(press(held(key(Qt::Key_F8))));
  EXPECT_FALSE(listen_.showLogs());
  // F9 is passed on in LISTEN, and the logger's panel stays closed behind it.
  EXPECT_FALSE(press(key(Qt::Key_F9)));
  EXPECT_EQ(model_->state().panel.kind, PanelKind::none);
  listen_.start();
  // The start completes later, and recording needs the listening phase, so the event loop is run
  // until it is reached.
  ASSERT_TRUE(pumpUntil([&] { return listen_.phase() == ListenModel::Phase::listening; })) << listen_.statusLine();
  listen_.startRecording();
  ASSERT_NE(listen_.recording(), nullptr);
  // Swallowed but without effect: the logs stay hidden, as they were when the recording began.
  EXPECT_TRUE(press(key(Qt::Key_F8)));
  EXPECT_FALSE(listen_.showLogs());
}

TEST_F(KeyShortcutsOnTheModels, F5RecordsAndStopsOnlyWhileLive) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  // The key is swallowed, yet it must not start a connection of its own, hence the check that
  // there is no engine.
  EXPECT_TRUE(press(key(Qt::Key_F5)));  // not live: nothing
  EXPECT_FALSE(model_->state().engine);
  connect();
  ASSERT_TRUE(goesLive());
  EXPECT_TRUE(press(key(Qt::Key_F5)));
  // The recording starts and stops after the key press has returned, so each change is waited for
  // and not read at once.
  ASSERT_TRUE(pumpUntil([&] { return model_->recording(); }));
  EXPECT_TRUE(press(key(Qt::Key_F5)));
  // Waits for the saved path as well as the end of the recording, because the path is dereferenced
  // on the next line.
  ASSERT_TRUE(pumpUntil([&] { return !model_->recording() && model_->state().status.lastSaved; }));
  EXPECT_TRUE(std::filesystem::exists(*model_->state().status.lastSaved));
}

TEST_F(KeyShortcutsOnTheModels, F7RestoresTheDefaultOrderOnlyOnTheBoard) {
  // Puts boost before rpm, and the assertion below proves that the saved order was loaded. Without
  // it a later return to the default could pass unnoticed.
  writeData("layout.txt", "boost\nrpm\n");
  start();
  const std::vector<std::string> saved = model_->state().order;
  ASSERT_EQ(saved.front(), "boost");
  EXPECT_TRUE(press(key(Qt::Key_F8)));
  // The logs panel is open, so F7 is swallowed and both the order and its file stay.
  EXPECT_TRUE(press(key(Qt::Key_F7)));
  EXPECT_EQ(model_->state().order, saved);
  EXPECT_TRUE(hasData("layout.txt"));
  // Closing the panel is all that changes between the two F7 presses, so the second one restoring
  // the order shows the panel was what held it back.
  EXPECT_TRUE(press(key(Qt::Key_Escape)));
  EXPECT_TRUE(press(key(Qt::Key_F7)));
  EXPECT_EQ(model_->state().order, model_->layoutChannels());
  // Restoring removes the saved file and does not write the default order into it.
  EXPECT_FALSE(hasData("layout.txt"));
}

}  // namespace
}  // namespace vantrel::test

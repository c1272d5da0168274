/*
 * Turns key presses into actions in three stages. `context` copies what matters from the models
 * into plain values, `decide` works out from the press and those values alone what should happen,
 * and `perform` carries the decision out on the models. `decide` changes nothing, so it can be
 * checked without a window or an engine. The order of its tests sets which meaning of a key wins:
 * what blocks shortcuts first, then the section, the replay, the general keys and last the page
 * digits.
 */
#include "model/KeyShortcuts.h"

#include <algorithm>
#include <array>
#include <optional>

#include "model/ListenModel.h"

namespace vantrel {

namespace {

using Action = KeyShortcuts::Action;
using Decision = KeyShortcuts::Decision;
using PanelKind = AppModel::Panel::Kind;

constexpr Decision passOn{};

// Claiming a key with `Action::none` differs from an empty optional: the first stops the press
// here, the second lets the next table try it.
constexpr Decision swallowed(Action action) { return {.action = action, .swallow = true}; }

constexpr Decision showPanel(PanelKind panel) {
  return {.action = Action::setPanel, .swallow = true, .panel = panel};
}

// F8 and F9 open their panel, or close it when it is the one shown.
Decision togglePanel(PanelKind panel, PanelKind shown) { return showPanel(shown == panel ? PanelKind::none : panel); }

// Asked before `mainKey`, so during a replay Page Up and Page Down move between warnings instead
// of changing the shift rpm. Keys not listed fall through and keep their usual meaning.
std::optional<Decision> replayKey(int key) {
  switch (key) {
    case Qt::Key_Space: return swallowed(Action::togglePlay);
    case Qt::Key_PageUp: return swallowed(Action::previousWarning);
    case Qt::Key_PageDown: return swallowed(Action::nextWarning);
    case Qt::Key_Left: return swallowed(Action::stepBack);
    case Qt::Key_Right: return swallowed(Action::stepForward);
    default: return std::nullopt;
  }
}

// Escape does one thing a press: closes the panel, else the replay, else leaves full screen.
Decision escape(const KeyShortcuts::Context& c) {
  if (c.panel != PanelKind::none) return showPanel(PanelKind::none);
  if (c.replaying) return swallowed(Action::closeReplay);
  if (c.fullScreen) return swallowed(Action::toggleFullScreen);
  return swallowed(Action::none);
}

std::optional<Decision> mainKey(int key, const KeyShortcuts::Context& c) {
  switch (key) {
    case Qt::Key_Escape: return escape(c);
    case Qt::Key_F11: return swallowed(Action::toggleFullScreen);
    // Swallowed even when not live, so that the press does nothing elsewhere either.
    case Qt::Key_F5: return swallowed(c.live ? Action::toggleRecording : Action::none);
    case Qt::Key_F6: return swallowed(Action::resetMinMax);
    case Qt::Key_F7:
      // Page 0 is the page that digit 1 selects; an open panel covers it, so F7 then does nothing.
      return swallowed(c.page == 0 && c.panel == PanelKind::none ? Action::restoreDefaultLayout : Action::none);
    case Qt::Key_F8: return togglePanel(PanelKind::logs, c.panel);
    case Qt::Key_F9: return togglePanel(PanelKind::diag, c.panel);
    case Qt::Key_PageUp: return swallowed(Action::raiseShiftRpm);
    case Qt::Key_PageDown: return swallowed(Action::lowerShiftRpm);
    default: return std::nullopt;
  }
}

// The digits select pages by what they type, so the number row and the keypad both count and a
// shifted digit (which types another character on most layouts) selects nothing.
std::optional<Decision> pageKey(const KeyShortcuts::Press& press) {
  // Leaves combinations such as Ctrl+1 to whoever handles them.
  if (press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  if (press.text.size() != 1) return std::nullopt;
  const char16_t c = press.text.front().unicode();
  if (c < u'1' || c > u'9') return std::nullopt;
  // "1" gives page 0 and "9" gives page 8, however many pages exist.
  return Decision{.action = Action::selectPage, .swallow = true, .page = c - u'1'};
}

}  // namespace

// Lists keys that should act once however long they are held. The arrows and Page Up / Page Down
// are absent, so holding them keeps stepping.
bool KeyShortcuts::ignoresRepeat(int key) {
  static constexpr std::array keys = {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11,
                                      Qt::Key_Escape, Qt::Key_Space, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4,
                                      Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

KeyShortcuts::Decision KeyShortcuts::decide(const Press& press, const Context& c) {
  // Comes before everything else, so that digits and blanks typed into a field reach it.
  if (c.textField || c.modal || c.showIntro) return passOn;
  if (c.section == SuiteSection::listen) {
    if (press.key != Qt::Key_F8) return passOn;
    return swallowed(c.listenRecording ? Action::none : Action::flipListenLogs);
  }
  // F11 alone goes on from here in Tune, and `mainKey` picks it up.
  if (c.section == SuiteSection::tune && press.key != Qt::Key_F11) return passOn;
  // A repeat is swallowed rather than passed on; otherwise a held F5 would start and stop
  // recordings in turn.
  if (press.autoRepeat && ignoresRepeat(press.key)) return swallowed(Action::none);
  if (c.replaying) {
    if (const std::optional<Decision> decision = replayKey(press.key)) return *decision;
  }
  if (const std::optional<Decision> decision = mainKey(press.key, c)) return *decision;
  return pageKey(press).value_or(passOn);
}

KeyShortcuts::Context KeyShortcuts::context(const AppModel& log, const SuiteState& suite, const ListenModel& listen,
                                            bool textField, bool modal, bool fullScreen) {
  const AppModel::State& s = log.state();
  return {.textField = textField,
          .modal = modal,
          .showIntro = suite.showIntro(),
          .section = suite.section(),
          .listenRecording = listen.recording() != nullptr,
          .live = s.engine && s.status.phase.kind == LoggerEngine::Phase::Kind::live,
          .replaying = s.replay != nullptr,
          .panel = s.panel.kind,
          .page = s.page,
          .fullScreen = fullScreen};
}

void KeyShortcuts::perform(const Decision& decision, AppModel& log, ListenModel& listen,
                           const std::function<void()>& toggleFullScreen) {
  switch (decision.action) {
    case Action::none: break;
    case Action::flipListenLogs: listen.setShowLogs(!listen.showLogs()); break;
    case Action::togglePlay: log.togglePlay(); break;
    case Action::previousWarning: log.jumpToWarning(false); break;
    case Action::nextWarning: log.jumpToWarning(true); break;
    case Action::stepBack: log.stepReplay(-replayStep); break;
    case Action::stepForward: log.stepReplay(replayStep); break;
    case Action::setPanel: log.setPanel({.kind = decision.panel}); break;
    case Action::closeReplay: log.closeReplay(); break;
    case Action::toggleFullScreen:
      // An empty `std::function` throws when called, hence the test.
      if (toggleFullScreen) toggleFullScreen();
      break;
    case Action::toggleRecording:
      // Tested again because the decision was made from an earlier copy of the state. The new
      // setting is the opposite of what is true now.
      if (log.state().engine) log.state().engine->setRecord(!log.recording());
      break;
    case Action::resetMinMax: log.resetMinMax(); break;
    case Action::restoreDefaultLayout: log.restoreDefaultLayout(); break;
    case Action::raiseShiftRpm: log.setShiftRpm(log.state().shiftRpm + shiftStep); break;
    case Action::lowerShiftRpm: log.setShiftRpm(log.state().shiftRpm - shiftStep); break;
    case Action::selectPage: log.selectPage(decision.page); break;
  }
}

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <Qt>

#include "model/AppModel.h"
#include "model/SuiteState.h"

namespace vantrel {

class ListenModel;

/// The logger's keys: function keys record, reset min/max, open panels and go full screen, digits
/// switch pages, and during a replay Space, the arrows and Page Up/Down play, scrub and jump. One
/// filter sees every key press before the window does; it acts on these keys and swallows them,
/// and lets every other key through unchanged. A text field being edited, a modal dialog, an open
/// menu and the title screen come first: the keys then reach them untouched.
///
/// `decide` is the whole rule as a pure function; `perform` carries a decision out on the models.
struct KeyShortcuts {
  /// One key press as the window system reports it.
  struct Press {
    int key = 0;  ///< a `Qt::Key`
    Qt::KeyboardModifiers modifiers;
    QString text;  ///< the characters the key types, with its modifiers
    bool autoRepeat = false;
  };

  /// Where a key press lands: what the window shows and what the logger is doing.
  struct Context {
    bool textField = false;  ///< a line edit, text edit, spin box or editable combo box has focus
    bool modal = false;      ///< a modal dialog or a popup (an open menu) is up
    bool showIntro = false;  ///< the title screen shows; it handles its keys itself
    SuiteSection section = SuiteSection::log;
    bool listenRecording = false;  ///< a LISTEN recording is being written
    bool live = false;             ///< a session is live
    bool replaying = false;        ///< a pull is open for replay
    AppModel::Panel::Kind panel = AppModel::Panel::Kind::none;
    std::int64_t page = 0;
    bool fullScreen = false;  ///< the active window is full screen
  };

  enum class Action {
    none,
    flipListenLogs,    ///< open or close the LISTEN recordings browser
    togglePlay,        ///< play or pause the replay
    previousWarning,   ///< jump back to the replay's previous warning
    nextWarning,       ///< jump to the replay's next warning
    stepBack,          ///< the replay 5 s back
    stepForward,       ///< the replay 5 s on
    setPanel,          ///< show `Decision::panel` over the board (none closes it)
    closeReplay,
    toggleFullScreen,  ///< the active window enters or leaves full screen
    toggleRecording,   ///< start or stop writing a pull
    resetMinMax,
    restoreDefaultLayout,
    raiseShiftRpm,  ///< the shift light 100 rpm higher
    lowerShiftRpm,  ///< the shift light 100 rpm lower
    selectPage,     ///< show `Decision::page`
  };

  /// What a key press does, and whether the window still gets it.
  struct Decision {
    Action action = Action::none;
    bool swallow = false;
    AppModel::Panel::Kind panel = AppModel::Panel::Kind::none;  ///< for `setPanel`
    std::int64_t page = 0;                                      ///< for `selectPage`

    bool operator==(const Decision&) const = default;
  };

  /// The replay's jump by Left and Right, in seconds.
  static constexpr double replayStep = 5.0;
  /// The shift light's step by Page Up and Page Down, in rpm.
  static constexpr std::int64_t shiftStep = 100;

  /// Whether the auto-repeats of `key` are swallowed: held, it acts once. F5 to F9, F11, Escape,
  /// Space and the digits 1 to 9; the arrows and Page Up/Down are not, so they repeat.
  static bool ignoresRepeat(int key);

  /// The rule, first match deciding: a text field, a modal or the title screen lets every key
  /// pass; in LISTEN only F8 acts (flipping the browser unless LISTEN records, swallowed either
  /// way); in Tune only F11; then a swallowed auto-repeat, the replay keys, the main keys and the
  /// page digits. Modifiers block only the digits: with Ctrl, Alt or Meta held a digit passes.
  static Decision decide(const Press& press, const Context& context);

  /// The context of the logger's models; the window's own part is given.
  static Context context(const AppModel& log, const SuiteState& suite, const ListenModel& listen, bool textField,
                         bool modal, bool fullScreen);

  /// Carries `decision` out. `toggleFullScreen` acts on the active window (nothing without one).
  static void perform(const Decision& decision, AppModel& log, ListenModel& listen,
                      const std::function<void()>& toggleFullScreen);
};

}  // namespace vantrel

/*
 * Builds the menu bar as plain data: items whose titles, enabled states and check marks are
 * closures that ask the models each time they are called. The helpers at the top each fill one
 * item, the menu functions combine them, and a choice travels through `choose` into the item's
 * `set` and from there to a model or a window callback. Many closures capture `this`, so this
 * object and the three models must outlive every menu handed out.
 */
#include "model/MenuCommands.h"

#include "model/AppModel.h"
#include "model/ListenModel.h"
#include "model/SuiteState.h"
#include "platform/AppInfo.h"

namespace vantrel {

namespace {

std::function<std::string()> fixed(std::string title) {
  return [title = std::move(title)] { return title; };
}

// The action is wrapped so that it ignores the bool, which lets buttons and toggles share one
// `set` type. The test for an empty action matters because calling an empty std::function throws;
// such a button simply does nothing.
MenuItem button(std::string title, std::function<void()> action, std::function<bool()> enabled = {},
                std::string shortcut = {}) {
  return {.kind = MenuItem::Kind::button,
          .title = fixed(std::move(title)),
          .shortcut = std::move(shortcut),
          .enabled = std::move(enabled),
          .set = [action = std::move(action)](bool) {
            if (action) action();
          }};
}

MenuItem toggle(std::string title, std::function<bool()> checked, std::function<void(bool)> set) {
  return {.kind = MenuItem::Kind::toggle,
          .title = fixed(std::move(title)),
          .checked = std::move(checked),
          .set = std::move(set)};
}

MenuItem divider() {
  return {.kind = MenuItem::Kind::divider};
}

}  // namespace

// The enabled state is not consulted here, so whoever offers the item asks `isEnabled` first. A
// toggle whose check mark is on calls `set(false)`; a button gets `true`, which its wrapper drops.
void MenuItem::choose() const {
  // Dividers have no `set`.
  if (!set) return;
  set(kind == Kind::toggle ? !isChecked() : true);
}

MenuCommands::MenuCommands(AppModel& log, SuiteState& suite, ListenModel& listen, Window window)
    : log_(log), suite_(suite), listen_(listen), window_(std::move(window)) {}

// The engine is tested first, so the status phase counts only while there is an engine.
bool MenuCommands::live() const {
  return log_.state().engine && log_.state().status.phase.kind == LoggerEngine::Phase::Kind::live;
}

bool MenuCommands::onLog() const {
  return suite_.section() == SuiteSection::log;
}

std::vector<Menu> MenuCommands::menus() const {
  return {loggerMenu(), sectionMenu(), lockedMenu("Tune"), lockedMenu("Cells"), helpMenu()};
}

Menu MenuCommands::loggerMenu() const {
  // Wider than `live`: it asks only whether an engine is running, whatever its phase, so
  // Disconnect can be chosen before or after the live phase too.
  const auto connected = [this] { return log_.state().engine && log_.state().engine->isRunning(); };
  // The local name hides the method, so the lambdas in this function must write `this->onLog()`.
  const auto onLog = [this] { return this->onLog(); };

  // The title depends on the recording state, so it is left empty here and replaced below by a
  // function that is asked at each drawing.
  MenuItem record = button(
      {},
      [this] {
        // The engine may have left live since the menu was drawn: then nothing happens.
        if (live()) log_.state().engine->setRecord(!log_.recording());
      },
      [this] { return live() && this->onLog(); });
  record.title = [this] { return log_.recording() ? "Stop Recording   F5" : "Record Pull   F5"; };

  // `connected` is captured by copy because the item outlives this function's locals. The action
  // asks it again when chosen, so it follows the state at that moment and not the title last
  // drawn.
  MenuItem connect = button(
      {}, [this, connected] { connected() ? log_.disconnect() : log_.connect(); }, {}, "Ctrl+K");
  connect.title = [connected] { return connected() ? "Disconnect" : "Connect"; };

  using Kind = AppModel::Panel::Kind;
  return {"Logger",
          {
              record,
              connect,
              toggle(
                  "Simulator (no car)", [this] { return log_.state().simulate; },
                  [this](bool on) { log_.setSimulate(on); }),
              divider(),
              button(
                  "Reset Min/Max   F6", [this] { log_.resetMinMax(); }, onLog),
              button(
                  "Restore Default Layout   F7", [this] { log_.restoreDefaultLayout(); }, onLog),
              button(
                  "Logs   F8", [this] { log_.setPanel({.kind = Kind::logs}); }, onLog),
              button(
                  "Diagnostics   F9", [this] { log_.setPanel({.kind = Kind::diag}); }, onLog),
              button("Full Screen   F11", window_.toggleFullScreen),
              divider(),
              toggle(
                  "Weather for Density Altitude", [this] { return log_.weatherLookup(); },
                  [this](bool on) { log_.setWeatherLookup(on); }),
              toggle(
                  "Phone Dashboard", [this] { return log_.state().dashboardOn; },
                  [this](bool on) { log_.setDashboardOn(on); }),
              button(
                  "Copy Phone Dashboard Link", [this] { log_.copyDashboardLink(); },
                  [this] { return log_.state().dashboardOn; }),
              divider(),
              button("Open Data Folder", [this] { log_.openDataFolder(); }),
              // There is no application menu on this desktop: quitting lives here.
              divider(),
              button("Quit", window_.quit, {}, "Ctrl+Q"),
          }};
}

Menu MenuCommands::sectionMenu() const {
  // While LISTEN records, the window stays on Listen.
  const auto free = [this] { return !listen_.recording(); };
  // Makes one action per section, holding the section by value. Log and Tune also take `free` as
  // their enabled test; Listen does not, since choosing it cannot leave the recording screen.
  const auto show = [this](SuiteSection section) { return [this, section] { suite_.setSection(section); }; };

  MenuItem help = button(
      {}, [this] { suite_.toggleHelp(); }, {}, "Ctrl+/");
  help.title = [this] { return suite_.showHelp() ? "Hide Cheat Sheet" : "Show Cheat Sheet"; };

  return {"Section",
          {
              button("Log", show(SuiteSection::log), free, "Ctrl+1"),
              button("Tune (Locked)", show(SuiteSection::tune), free, "Ctrl+2"),
              button("Listen", show(SuiteSection::listen), {}, "Ctrl+3"),
              divider(),
              help,
              divider(),
              toggle(
                  "Title Screen at Launch", [this] { return suite_.introEnabled(); },
                  [this](bool on) { suite_.setIntroEnabled(on); }),
              button(
                  "Replay Title Screen",
                  [this] {
                    // The launch mark is cleared before the title screen is shown, so a replay is
                    // never visible while still marked as a launch.
                    suite_.setIntroIsLaunch(false);
                    suite_.setShowIntro(true);
                  },
                  [this] { return !suite_.showIntro(); }),
          }};
}

// Needs no model, hence static. The item's enabled test is a constant false, and its empty action
// does nothing even if it is run.
Menu MenuCommands::lockedMenu(const std::string& title) {
  return {title,
          {button(
              "Locked in the Corvane", [] {}, [] { return false; })}};
}

Menu MenuCommands::helpMenu() const {
  Menu help{"Help",
            {
                button(std::string(AppInfo::name) + " Cheat Sheet", [this] { suite_.setShowHelp(true); }),
                button("Full Help (manual)", [this] { log_.openManual(); }),
                divider(),
            }};
  for (const Document& document : documents) {
    // The captured copy holds just two pointers to string literals, which live as long as the
    // program, so the action stays valid after the loop.
    help.items.push_back(button(document.title, [this, document] { log_.openBundledText(document.fileName); }));
  }
  return help;
}

}  // namespace vantrel

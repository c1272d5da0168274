#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

class AppModel;
class ListenModel;
class SuiteState;

/// One entry of the window's menus: a command, a switch with a check mark, or a divider. Its
/// title, enabled state and check mark are read from the models whenever they are asked for, so a
/// menu built from it follows the models live.
struct MenuItem {
  enum class Kind { button, toggle, divider };

  Kind kind = Kind::button;
  std::function<std::string()> title;
  /// The key that chooses it while the window is active ("Ctrl+K"); empty for none. A function
  /// key named at the end of a title belongs to the window's key filter, not to the menu.
  std::string shortcut;
  /// None: always enabled.
  std::function<bool()> enabled;
  /// For switches: what the check mark shows.
  std::function<bool()> checked;
  /// For buttons: what choosing it does. For switches: sets the value the check mark shows.
  std::function<void(bool)> set;

  bool isEnabled() const { return !enabled || enabled(); }
  bool isChecked() const { return checked && checked(); }
  /// Carries out a choice: a button acts, a switch takes the opposite of its check mark.
  void choose() const;
};

/// One menu of the menu bar.
struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

/// The window's menus: "Logger", "Section", "Tune", "Cells" and "Help". Every item acts on the
/// three models; the window gives what only it can do.
class MenuCommands {
 public:
  struct Window {
    std::function<void()> toggleFullScreen;
    std::function<void()> quit;
  };

  MenuCommands(AppModel& log, SuiteState& suite, ListenModel& listen, Window window);

  /// The five menus, in the menu bar's order.
  std::vector<Menu> menus() const;

  /// Recording, connecting, the simulator switch, the Log section's panels, full screen, the
  /// weather and phone-dashboard switches, the data folder and quitting.
  Menu loggerMenu() const;
  /// The three sections, the cheat sheet and the title screen.
  Menu sectionMenu() const;
  /// A menu of the locked editor: its one item, always disabled.
  static Menu lockedMenu(const std::string& title);
  /// The cheat sheet, the manual and the program's four documents.
  Menu helpMenu() const;

  /// The Help menu's documents: title and the name of the text that comes with the program.
  struct Document {
    const char* title;
    const char* fileName;
  };
  static constexpr Document documents[] = {
      {"Licence", "LICENSE"}, {"Disclosure", "DISCLOSURE"}, {"Credits", "CREDITS"}, {"Notice", "NOTICE"}};

 private:
  bool live() const;
  bool onLog() const;

  AppModel& log_;
  SuiteState& suite_;
  ListenModel& listen_;
  Window window_;
};

}  // namespace vantrel

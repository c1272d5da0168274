#pragma once

#include <string>
#include <vector>

#include "model/SuiteState.h"

namespace vantrel {

/// One entry of the cheat sheet.
struct HelpItem {
  enum class Kind {
    text,     ///< a plain paragraph
    step,     ///< an instruction in a numbered sequence
    key,      ///< a key or key combination (`text`) and what it does (`detail`)
    control,  ///< a control, screen area or feature (`text`) and what it does (`detail`)
    file,     ///< a file or folder of the data folder (`text`) and what it holds (`detail`)
    warn,     ///< a warning paragraph
  };

  Kind kind = Kind::text;
  std::string text;
  std::string detail;  ///< only for keys, controls and files

  bool operator==(const HelpItem&) const = default;
};

/// A titled group of entries. The title is upper-cased only where it is drawn.
struct HelpSection {
  std::string title;
  std::vector<HelpItem> items;
};

/// The cheat sheet's text for one section of the window. All of it is built into the program.
struct HelpTab {
  std::string title;
  std::string intro;
  std::vector<HelpSection> sections;

  /// The datalogger: reading the car, the screen, replay, the keys, the data folder's files.
  static const HelpTab& logTab();
  /// Tune: the edition paragraph and nothing of its own.
  static const HelpTab& tuneTab();
  /// LISTEN: how to use it and the rules it keeps.
  static const HelpTab& listenTab();
  /// The tab of the section the window shows.
  static const HelpTab& of(SuiteSection section);
  /// "The Corvane": the edition, its documents and the global keys, shown last under every tab.
  static const HelpSection& editionSection();
};

/// An entry with its place in its section and the count of steps up to and including it.
struct NumberedHelpItem {
  std::size_t index = 0;
  const HelpItem* item = nullptr;
  int step = 0;  ///< shown for steps only; another entry carries the count of the steps before it
};

/// Numbers the steps of one section from 1, in order.
std::vector<NumberedHelpItem> numberSteps(const std::vector<HelpItem>& items);

}  // namespace vantrel

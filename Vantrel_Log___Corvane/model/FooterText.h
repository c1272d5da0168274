#pragma once

#include <string>
#include <vector>

namespace vantrel {

/// The Log section's footer: one or two lines, shown emphasised while something needs the user's
/// eye (a recording, a recording fault, a channel disagreement). The text comes in parts, each
/// saying what it does where the footer is too narrow for the whole text (`FooterLayout`).
struct FooterText {
  /// One run of the text.
  struct Part {
    /// What the part gives up where the text does not fit. Optional parts go first, then the
    /// folders of a path, then words from the end of the text.
    enum class Room {
      kept,      ///< shown whole, wrapped at its blanks where needed
      optional,  ///< shown whole or left out
      folders,   ///< a folder path ending in "/": gives way from its start, "…/" standing for what went
      words,     ///< gives way word by word from its end, "…" after the last word shown
    };
    /// Where the part starts.
    enum class Start {
      after,      ///< straight after the part before it
      line,       ///< on a line of its own
      spareLine,  ///< on a line of its own while that leaves the text room, else after `lead`
    };

    std::string text;
    Room room = Room::kept;
    Start start = Start::after;
    /// What stands between a `spareLine` part and the part before it on one line.
    std::string lead;

    bool operator==(const Part&) const = default;
  };

  std::vector<Part> parts;
  bool emphasised = false;
  /// The text is a list of key hints three blanks apart: where it does not fit, whole hints give
  /// way from its end rather than the text being shortened.
  bool hints = false;
  /// What the pointer reads over the text: the whole text, and more where the text leaves out
  /// part of what happened (the whole fault behind a recording fault's reason). One line more may
  /// be added below it.
  std::string hover;

  /// The whole text, with a line break before each part that starts a line.
  std::string text() const;

  bool operator==(const FooterText&) const = default;
};

}  // namespace vantrel

#pragma once

#include <string>

namespace vantrel {

/// The Log section's footer: one or two lines, shown emphasised while something needs the user's
/// eye (a recording, a recording fault, a channel disagreement).
struct FooterText {
  std::string text;
  bool emphasised = false;
  /// The text is a list of key hints three blanks apart: where it does not fit, whole hints give
  /// way from its end rather than the text being shortened in its middle.
  bool hints = false;
  /// What the pointer reads over the text, when the text leaves part of it out on purpose; empty
  /// when it is the text itself.
  std::string hover;

  bool operator==(const FooterText&) const = default;
};

}  // namespace vantrel

#pragma once

#include <string>

namespace vantrel {

/// The Log section's footer: one or two lines, shown emphasised while something needs the user's
/// eye (a recording, a recording fault, a channel disagreement).
struct FooterText {
  std::string text;
  bool emphasised = false;

  bool operator==(const FooterText&) const = default;
};

}  // namespace vantrel

#pragma once

#include <optional>
#include <string>

namespace vantrel {

/// The modal questions the model asks the person at the screen. Each call runs modally on the main
/// thread and returns only when the person has answered; the display timer keeps running meanwhile.
class Prompter {
 public:
  virtual ~Prompter() = default;

  /// Shows a message with an OK button.
  virtual void alert(const std::string& message, const std::string& informative) = 0;

  /// Asks for one line of text with the buttons "OK" (the default) and "Cancel". The answer is one
  /// line (a line break becomes a blank) trimmed of white space; none for Cancel or an answer that
  /// is empty after trimming.
  virtual std::optional<std::string> promptText(const std::string& message, const std::string& informative,
                                                const std::string& initial) = 0;

  /// Asks a Yes/No question with "No" as the default button; true only for "Yes".
  virtual bool confirmYesNo(const std::string& message) = 0;
};

}  // namespace vantrel

#pragma once

#include <optional>
#include <string>

class QWidget;

namespace vantrel {

/// The modal questions the whole program asks, shown over `parent` (none: a window of their own).
/// Each runs a modal loop on the main thread and returns when the person has answered.
namespace ModalPrompts {

/// The field's size, in logical pixels.
inline constexpr int fieldWidth = 300;
inline constexpr int fieldHeight = 24;

/// `message` in bold, `informative` under it and a field holding `initial`, which takes the typing
/// at once; "OK" is the default button, "Cancel" or Escape answers none. The answer is what
/// `promptAnswer` makes of the field: one trimmed line, none when blank.
std::optional<std::string> promptText(QWidget* parent, const std::string& message, const std::string& informative,
                                      const std::string& initial);

/// `message` with "No" and "Yes"; "No" is the default, so Return and Escape answer No.
bool confirmYesNo(QWidget* parent, const std::string& message);

/// `message` and `informative` with an OK button.
void alert(QWidget* parent, const std::string& message, const std::string& informative);

}  // namespace ModalPrompts

}  // namespace vantrel

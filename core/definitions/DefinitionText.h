#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The trimming and joining rules of car definitions (ECU ids, calibration ids, RomRaider parameter names);
/// their letter case follows the ASCII rules of `LogText`.
namespace vantrel::DefinitionText {

/// Blanks: space and tab.
inline constexpr std::string_view blanks = " \t";
/// Blanks and line breaks.
inline constexpr std::string_view whiteSpace = " \t\n\r\v\f";

/// `text` without any of `characters` at either end.
std::string_view trimmed(std::string_view text, std::string_view characters);

/// The texts one after another with `separator` between them ("a, b"); "" for none.
std::string joined(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace vantrel::DefinitionText

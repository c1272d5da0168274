#pragma once

#include <string>
#include <string_view>

/// The small text rules of car definitions: trimming and the letter case of ids and names (ECU
/// ids, calibration ids, RomRaider parameter names). These are ASCII: only a-z and A-Z change or
/// compare alike; every other byte, UTF-8 included, stays as it is.
namespace vantrel::DefinitionText {

/// Blanks: space and tab.
inline constexpr std::string_view blanks = " \t";
/// Blanks and line breaks.
inline constexpr std::string_view whiteSpace = " \t\n\r\v\f";

/// `text` without any of `characters` at either end.
std::string_view trimmed(std::string_view text, std::string_view characters);

/// `text` with a-z made A-Z.
std::string upperCased(std::string_view text);

/// Whether the texts are equal once a-z and A-Z count as the same.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vantrel::DefinitionText

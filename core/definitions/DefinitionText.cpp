/*
 * Trims chosen characters off both ends of a text and joins texts with a separator.
 */
#include "definitions/DefinitionText.h"

namespace vantrel::DefinitionText {
std::string_view trimmed(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  // The result views the caller's text, which must outlive it.
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string result;
  for (const std::string& text : texts) {
    // Leading empty texts add no separator.
    if (!result.empty()) result += separator;
    result += text;
  }
  return result;
}

}  // namespace vantrel::DefinitionText

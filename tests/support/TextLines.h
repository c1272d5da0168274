#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/LogText.h"

namespace vantrel::test {

/// The non-empty lines of `text` as strings of their own, so they outlive the text.
inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  for (const auto line : splitLines(text)) result.emplace_back(line);
  return result;
}

}  // namespace vantrel::test

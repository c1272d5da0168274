#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "model/Theme.h"

namespace vantrel::test {

/// A model colour as "#RRGGBB", each component rounded to the nearest byte: the form colours are
/// written in, so a test can name the expected colour by its hex text.
inline std::string hexText(Color color) {
  const auto byte = [](double component) { return static_cast<int>(std::lround(component * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(color.red), byte(color.green), byte(color.blue));
  return text;
}

}  // namespace vantrel::test

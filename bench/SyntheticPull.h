#pragma once

#include <string>

#include "platform/NumberText.h"

namespace vantrel::bench {

/// A pull of `rows` rows at 25 Hz with a time column and `columns` value columns, every tenth
/// value of a column missing, as the engine writes a channel that did not answer.
inline std::string pullText(int rows, int columns) {
  std::string text = "Time (sec)";
  for (int k = 0; k < columns; ++k) text += ",Channel " + std::to_string(k) + " (unit)";
  text += "\n";
  for (int i = 0; i < rows; ++i) {
    text += NumberText::fixed(i * 0.04, 2);
    for (int k = 0; k < columns; ++k) {
      text += ',';
      if ((i + k) % 10 != 0) text += NumberText::general(1000.0 * k + (i % 997) * 0.37, 6);
    }
    text += "\n";
  }
  return text;
}

}  // namespace vantrel::bench

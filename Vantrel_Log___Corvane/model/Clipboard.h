#pragma once

#include <string>

namespace vantrel {

/// The system clipboard, written as plain text.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  /// Replaces the clipboard's contents with `text`.
  virtual void setText(const std::string& text) = 0;
};

}  // namespace vantrel

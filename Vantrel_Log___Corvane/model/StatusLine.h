#pragma once

#include <string>

namespace vantrel {

/// The line under the masthead and how the status strip colours it; at most one flag is set.
struct StatusLine {
  std::string text;
  bool trouble = false;     ///< not connected, or the ECU reads fail
  bool connecting = false;  ///< a session is connecting
  bool replay = false;      ///< a pull is being replayed

  bool operator==(const StatusLine&) const = default;
};

}  // namespace vantrel

#pragma once

#include <stdexcept>

namespace vantrel {

/// An error whose text is meant for the user, word for word: the text shown in a failed phase,
/// a status line or an alert.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vantrel

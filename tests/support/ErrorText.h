#pragma once

#include <functional>
#include <string>

#include "platform/Error.h"

namespace vantrel::test {

/// The text of the `ErrorType` that `action` throws, or "no error". Any other exception escapes, so
/// a test also learns when the wrong kind of error was thrown.
template <class ErrorType = Error>
std::string errorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const ErrorType& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace vantrel::test

/*
 * Builds the serial link's errors: each factory composes the text first, because the constructor
 * passes it to the base class, then stores the details that its kind has.
 */
#include "link/LinkError.h"

#include <system_error>

namespace vantrel {
namespace {

std::string systemMessage(int errorNumber) { return std::generic_category().message(errorNumber); }

}  // namespace

LinkError LinkError::open(const std::string& path, int errorNumber) {
  LinkError error(Kind::open, "cannot open " + path + ": " + systemMessage(errorNumber));
  error.path_ = path;
  error.errorNumber_ = errorNumber;
  return error;
}

LinkError LinkError::configure(const std::string& step) {
  LinkError error(Kind::configure, "cannot configure serial port: " + step);
  error.step_ = step;
  return error;
}

LinkError LinkError::write(int errorNumber) {
  LinkError error(Kind::write, "serial write failed: " + systemMessage(errorNumber));
  error.errorNumber_ = errorNumber;
  return error;
}

LinkError LinkError::closed() { return LinkError(Kind::closed, "serial port is closed"); }

bool LinkError::isClosed(const std::exception& error) {
  // The pointer form of dynamic_cast yields null for an exception of another type, where the
  // reference form would throw, so callers may pass any std::exception.
  const auto* linkError = dynamic_cast<const LinkError*>(&error);
  return linkError && linkError->kind() == Kind::closed;
}

}  // namespace vantrel

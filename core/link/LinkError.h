#pragma once

#include <exception>
#include <string>

#include "platform/Error.h"

namespace vantrel {

/// A failure of the serial link, with its text for the user.
class LinkError : public Error {
 public:
  enum class Kind {
    open,       ///< the device could not be opened or claimed
    configure,  ///< its terminal settings could not be read or applied
    write,      ///< a write failed
    closed,     ///< the port was closed or the device went away
  };

  /// "cannot open " + path + ": " + the system's message for `errorNumber`.
  static LinkError open(const std::string& path, int errorNumber);
  /// "cannot configure serial port: " + step ("tcgetattr", "tcsetattr", or the refused speed).
  static LinkError configure(const std::string& step);
  /// "serial write failed: " + the system's message for `errorNumber`.
  static LinkError write(int errorNumber);
  /// "serial port is closed".
  static LinkError closed();
  /// Whether `error` is a `closed` link error: the device went away (or the port was closed).
  static bool isClosed(const std::exception& error);

  Kind kind() const { return kind_; }
  /// The device path of `open`; empty otherwise.
  const std::string& path() const { return path_; }
  /// The errno of `open` and `write`; 0 otherwise.
  int errorNumber() const { return errorNumber_; }
  /// What could not be configured, for `configure`; empty otherwise.
  const std::string& step() const { return step_; }

 private:
  LinkError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}

  Kind kind_;
  std::string path_;
  int errorNumber_ = 0;
  std::string step_;
};

}  // namespace vantrel

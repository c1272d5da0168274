#pragma once

#include <optional>
#include <string>

namespace vantrel::test {

/// Sets the process's time zone ("UTC", "Europe/Berlin") for the life of the object, so local
/// dates and times in a test do not depend on the machine.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace vantrel::test

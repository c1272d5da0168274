#pragma once

#include <optional>
#include <string>

namespace vantrel::test {

/// Sets the process's time zone (TZ, "UTC" or "EST5") for the life of the object, so local-time
/// texts are pinned whatever zone the machine is in.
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

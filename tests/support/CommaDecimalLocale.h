#pragma once

#include <functional>
#include <string>

namespace vantrel::test {

/// Puts the whole process, C and C++ locales alike, into a locale whose decimal point is a comma
/// (German) for the life of the object, as a Qt application's process would be. `active()` tells
/// whether one could be found; the test command compiles one into the build tree.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale();
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
  std::string previousC_;
};

/// Runs `checks` in the process's own locale, then again under a comma-decimal locale. Fails the
/// test when no such locale can be switched on, rather than checking twice in the same one.
void checkUnderCommaDecimalLocale(const std::function<void()>& checks);

}  // namespace vantrel::test

/*
 * Swaps the TZ variable, calling `tzset` after each change so that the C library takes it up.
 */
#include "support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace vantrel::test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // Copied, since `setenv` may invalidate the pointer; an empty optional means TZ was unset.
  if (const char* old = std::getenv("TZ")) previous_ = old;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    ::setenv("TZ", previous_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace vantrel::test

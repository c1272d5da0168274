/*
 * Changes only the soft limit; with the hard one untouched, the destructor can raise it again
 * without privileges.
 */
#include "support/ScopedOpenFileLimit.h"

namespace vantrel::test {

ScopedOpenFileLimit::ScopedOpenFileLimit(rlim_t files) {
  ::getrlimit(RLIMIT_NOFILE, &previous_);
  rlimit limit = previous_;
  limit.rlim_cur = files;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

ScopedOpenFileLimit::~ScopedOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }

}  // namespace vantrel::test

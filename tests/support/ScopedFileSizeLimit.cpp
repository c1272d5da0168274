/*
 * Sets the soft file size limit and ignores SIGXFSZ, keeping the earlier limits and handler for
 * the destructor to put back.
 */
#include "support/ScopedFileSizeLimit.h"

namespace vantrel::test {

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &previous_);
  // Comes before the new limit, since the signal's default action ends the process.
  previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = previous_;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &previous_);
  ::signal(SIGXFSZ, previousHandler_);
}

}  // namespace vantrel::test

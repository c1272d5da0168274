#pragma once

#include <sys/resource.h>

namespace vantrel::test {

/// Lowers the number of files this process may hold open (the soft RLIMIT_NOFILE; the hard limit
/// stays) for the life of the object, as a desktop session's usual 1,024 does. Descriptors already
/// open stay usable; new ones fail with EMFILE past the limit.
class ScopedOpenFileLimit {
 public:
  explicit ScopedOpenFileLimit(rlim_t files);
  ~ScopedOpenFileLimit();

  ScopedOpenFileLimit(const ScopedOpenFileLimit&) = delete;
  ScopedOpenFileLimit& operator=(const ScopedOpenFileLimit&) = delete;

 private:
  rlimit previous_{};
};

}  // namespace vantrel::test

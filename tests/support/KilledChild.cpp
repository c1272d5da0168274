#include "support/KilledChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::test {

KilledChild::KilledChild(const std::function<void(const Report& report)>& body) {
  // A pipe holds thousands of reports, far more than a child sends before it is killed.
  int ends[2];
  if (::pipe(ends) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ends[0]);
    const int out = ends[1];
    try {
      body([out](long count) {
        if (::write(out, &count, sizeof count) != sizeof count) ::_exit(1);
      });
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(ends[1]);
  if (child_ < 0) {
    ::close(ends[0]);
    return;
  }
  reports_ = ends[0];
}

KilledChild::~KilledChild() {
  kill();
  if (reports_ >= 0) ::close(reports_);
}

bool KilledChild::kill() {
  if (child_ <= 0) return false;
  ::kill(child_, SIGKILL);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = 0;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

long KilledChild::lastReport() {
  long last = 0;
  if (reports_ < 0) return last;
  for (long count = 0; ::read(reports_, &count, sizeof count) == sizeof count;) last = count;
  return last;
}

}  // namespace vantrel::test

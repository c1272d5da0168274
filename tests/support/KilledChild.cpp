/*
 * Forks a child that runs the test's body and reports its progress through a pipe, so that the
 * parent can kill it at a known point.
 */
#include "support/KilledChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vantrel::test {

KilledChild::KilledChild(const std::function<void(const Report& report)>& body) {
  // A pipe holds thousands of reports, far more than a child sends before it is killed.
  int ends[2];
  if (::pipe(ends) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ends[0]);
    const int out = ends[1];
    // Whether the body returns or throws, the child leaves through _exit, so it never goes on into
    // the parent's test code or exit handlers.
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
  // Keeps a second call, such as the destructor's, from signalling a process id that may be in use
  // again.
  child_ = 0;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool KilledChild::waitForReport(long count, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (reports_ >= 0 && last_ < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd ready{reports_, POLLIN, 0};
    // The cast drops fractions, so one is added: with 2.7 ms left, poll waits 3 ms rather than 2.
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0) return false;
    long report = 0;
    if (::read(reports_, &report, sizeof report) != sizeof report) return false;  // the child is gone
    last_ = report;
  }
  return last_ >= count;
}

long KilledChild::lastReport() {
  if (reports_ < 0) return last_;
  // Reads until the pipe's end, which comes only once the child is gone; while it lives, this
  // blocks.
  for (long count = 0; ::read(reports_, &count, sizeof count) == sizeof count;) last_ = count;
  return last_;
}

}  // namespace vantrel::test

/*
 * Opens a raw pseudo-terminal and moves bytes over its non-blocking master side with a time limit.
 * `write` and `read` try the call first and go to `waitFor` only when it makes no progress, both
 * measuring against one deadline fixed at the start. A master of -1 means closed, which ends both
 * loops.
 */
#include "support/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vantrel::test {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

/// Waits for `events` on `fd` until `deadline`; false when the deadline passed first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  // Cut down to whole milliseconds, so less than one left counts as passed.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd ready{fd, events, 0};
  // One poll lasts 100 ms at most, and its running out also gives true. True therefore means "try
  // again", not "ready"; the callers repeat their call and come back here until the deadline.
  return ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 100))) >= 0;
}

}  // namespace

PtyPair::PtyPair() {
  termios raw{};
  ::cfmakeraw(&raw);
  std::array<char, 128> name{};
  if (::openpty(&master_, &slave_, name.data(), &raw, nullptr) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  path_ = name.data();
}

PtyPair::~PtyPair() {
  closeMaster();
  ::close(slave_);
}

bool PtyPair::write(std::string_view bytes, double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  while (!bytes.empty()) {
    if (master_ < 0) return false;
    // The non-blocking master may take only part of the bytes; the rest is tried again on the next
    // round.
    const ssize_t count = ::write(master_, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else if (!waitFor(master_, POLLOUT, deadline)) {
      return false;
    }
  }
  return true;
}

std::string PtyPair::read(std::size_t count, double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  std::string got;
  std::array<char, 4096> buffer;
  while (got.size() < count && master_ >= 0) {
    // Asks for no more than is still missing, so bytes beyond `count` stay queued for the next
    // `read`.
    const ssize_t n = ::read(master_, buffer.data(), std::min(buffer.size(), count - got.size()));
    if (n > 0) {
      got.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    } else if (!waitFor(master_, POLLIN, deadline)) {
      break;
    }
  }
  return got;
}

void PtyPair::closeMaster() {
  if (master_ < 0) return;
  ::close(master_);
  // Marks it closed, so that the destructor or a second call does not close a descriptor number
  // that may since have been reused.
  master_ = -1;
}

}  // namespace vantrel::test

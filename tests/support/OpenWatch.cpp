/*
 * Counts opens by having the kernel queue inotify events on a non-blocking descriptor and tallying
 * them only when a count is asked for. The constructor ties each watch descriptor to its path, and
 * `opens` drains the queue before it looks up the tally.
 */
#include "support/OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vantrel::test {

OpenWatch::OpenWatch(const std::vector<std::string>& paths) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  for (const std::string& path : paths) {
    const int watch = inotify_add_watch(fd_, path.c_str(), IN_OPEN);
    if (watch < 0) {
      // The text is taken before `close`, which may change errno. The descriptor is closed here
      // because the destructor does not run when a constructor throws.
      const std::string reason = std::strerror(errno);
      close(fd_);
      throw std::runtime_error("cannot watch " + path + ": " + reason);
    }
    paths_[watch] = path;
    opens_[path] = 0;
  }
}

OpenWatch::~OpenWatch() { close(fd_); }

int OpenWatch::opens(const std::string& path) {
  drain();
  const auto found = opens_.find(path);
  return found == opens_.end() ? 0 : found->second;
}

void OpenWatch::drain() {
  alignas(inotify_event) char buffer[4096];
  while (true) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;  // nothing more queued
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const auto path = paths_.find(event->wd);
      if ((event->mask & IN_OPEN) != 0 && path != paths_.end()) ++opens_[path->second];
      // Records vary in size: the fixed header is followed by `len` bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace vantrel::test

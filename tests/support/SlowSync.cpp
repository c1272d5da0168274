#include "support/SlowSync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::test {
namespace {

std::atomic<double> delaySeconds{0};
std::atomic<int> delayedSyncs{0};

/// The hold of `SlowSync::Held`.
struct Hold {
  std::mutex lock;
  std::condition_variable changed;
  bool on = false;
  std::string namePart;
  int held = 0;
};

Hold& hold() {
  static Hold* const shared = new Hold;  // never destroyed: a sync may come after the end of main
  return *shared;
}

/// The path the descriptor has open, as the kernel tells it.
std::string pathOf(int descriptor) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

/// Waits while a hold matches the file the descriptor has open.
void holdIfMatched(int descriptor) {
  std::unique_lock guard(hold().lock);
  if (!hold().on) return;
  guard.unlock();
  const std::string path = pathOf(descriptor);
  guard.lock();
  if (!hold().on || path.find(hold().namePart) == std::string::npos) return;
  ++hold().held;
  hold().changed.notify_all();
  hold().changed.wait(guard, [] { return !hold().on; });
}

}  // namespace

SlowSync::SlowSync(double seconds) {
  std::lock_guard guard(hold().lock);
  hold().held = 0;
  delayedSyncs = 0;
  delaySeconds = seconds;
}

SlowSync::SlowSync(Held held) {
  std::lock_guard guard(hold().lock);
  delayedSyncs = 0;
  hold().namePart = std::move(held.namePart);
  hold().held = 0;
  hold().on = true;
}

SlowSync::~SlowSync() {
  delaySeconds = 0;
  release();
}

int SlowSync::syncs() const {
  std::lock_guard guard(hold().lock);
  return delayedSyncs + hold().held;
}

bool SlowSync::waitForHeld(double seconds) const {
  std::unique_lock guard(hold().lock);
  return hold().changed.wait_for(guard, std::chrono::duration<double>(seconds), [] { return hold().held > 0; });
}

void SlowSync::release() {
  {
    std::lock_guard guard(hold().lock);
    hold().on = false;
  }
  hold().changed.notify_all();
}

}  // namespace vantrel::test

// Linked into the test program with `SlowSync`, this definition is the one the program's calls
// reach: the product's files sync through it, the C library's is left out.
extern "C" int fsync(int descriptor) {
  vantrel::test::holdIfMatched(descriptor);
  if (const double seconds = vantrel::test::delaySeconds; seconds > 0) {
    ++vantrel::test::delayedSyncs;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

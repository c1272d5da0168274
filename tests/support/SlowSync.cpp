#include "support/SlowSync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <optional>
#include <string>
#include <mutex>
#include <thread>

#include "support/ProcessThreads.h"

namespace vantrel::test {
namespace {

/// What the living `SlowSync` does to the syncs, and what it has seen of them.
struct Syncs {
  std::mutex lock;
  std::condition_variable changed;
  bool watching = false;
  double delaySeconds = 0;
  bool holding = false;
  std::string namePart;              // of the paths whose syncs are held
  int held = 0;                      // syncs held so far
  int finished = 0;
  std::vector<std::string> threads;  // each sync's, as it began
};

Syncs& syncState() {
  static Syncs* const shared = new Syncs;  // never destroyed: a sync may come after the end of main
  return *shared;
}

/// The path the descriptor has open, as the kernel tells it.
std::string pathOf(int descriptor) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

/// Counts a sync that begins, then makes it wait as the living `SlowSync` says; false when none
/// lives.
bool beginSync(int descriptor) {
  Syncs& state = syncState();
  std::unique_lock guard(state.lock);
  if (!state.watching) return false;
  state.threads.push_back(currentThreadName());
  if (state.holding) {
    guard.unlock();
    const std::string path = pathOf(descriptor);
    guard.lock();
    if (state.holding && path.find(state.namePart) != std::string::npos) {
      ++state.held;
      state.changed.notify_all();
      state.changed.wait(guard, [&] { return !state.holding; });
    }
  }
  const double seconds = state.delaySeconds;
  guard.unlock();
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return true;
}

void watch(double seconds, std::optional<std::string> holding) {
  Syncs& state = syncState();
  std::lock_guard guard(state.lock);
  state.threads.clear();
  state.finished = 0;
  state.held = 0;
  state.delaySeconds = seconds;
  state.holding = holding.has_value();
  state.namePart = holding.value_or("");
  state.watching = true;
}

}  // namespace

SlowSync::SlowSync(double seconds) { watch(seconds, std::nullopt); }

SlowSync::SlowSync(Held held) { watch(0, std::move(held.namePart)); }

SlowSync::~SlowSync() {
  release();
  std::lock_guard guard(syncState().lock);
  syncState().watching = false;
  syncState().delaySeconds = 0;
}

int SlowSync::syncs() const {
  std::lock_guard guard(syncState().lock);
  return static_cast<int>(syncState().threads.size());
}

int SlowSync::finished() const {
  std::lock_guard guard(syncState().lock);
  return syncState().finished;
}

std::vector<std::string> SlowSync::threads() const {
  std::lock_guard guard(syncState().lock);
  return syncState().threads;
}

bool SlowSync::waitForHeld(double seconds) const {
  Syncs& state = syncState();
  std::unique_lock guard(state.lock);
  return state.changed.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return state.held > 0; });
}

void SlowSync::release() {
  {
    std::lock_guard guard(syncState().lock);
    syncState().holding = false;
  }
  syncState().changed.notify_all();
}

}  // namespace vantrel::test

// Linked into the test program with `SlowSync`, this definition is the one the program's calls
// reach: the product's files sync through it, the C library's is left out.
extern "C" int fsync(int descriptor) {
  const bool watched = vantrel::test::beginSync(descriptor);
  const int result = static_cast<int>(::syscall(SYS_fsync, descriptor));
  if (watched) {
    std::lock_guard guard(vantrel::test::syncState().lock);
    ++vantrel::test::syncState().finished;
  }
  return result;
}

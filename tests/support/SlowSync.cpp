#include "support/SlowSync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/ProcessThreads.h"

namespace vantrel::test {
namespace {

struct Syncs {
  std::atomic<bool> watching{false};
  std::atomic<double> delaySeconds{0};
  std::atomic<int> finished{0};
  std::mutex lock;
  std::vector<std::string> threads;  // guarded by `lock`
};

Syncs& syncState() {
  static Syncs state;
  return state;
}

}  // namespace

SlowSync::SlowSync(double seconds) {
  Syncs& state = syncState();
  {
    std::lock_guard guard(state.lock);
    state.threads.clear();
  }
  state.finished = 0;
  state.delaySeconds = seconds;
  state.watching = true;
}

SlowSync::~SlowSync() {
  syncState().watching = false;
  syncState().delaySeconds = 0;
}

int SlowSync::syncs() const {
  std::lock_guard guard(test::syncState().lock);
  return static_cast<int>(test::syncState().threads.size());
}

int SlowSync::finished() const { return test::syncState().finished; }

std::vector<std::string> SlowSync::threads() const {
  std::lock_guard guard(test::syncState().lock);
  return test::syncState().threads;
}

}  // namespace vantrel::test

// Linked into the test program with `SlowSync`, this definition is the one the program's calls
// reach: the product's files sync through it, the C library's is left out.
extern "C" int fsync(int descriptor) {
  vantrel::test::Syncs& state = vantrel::test::syncState();
  const bool watched = state.watching;
  if (watched) {
    {
      std::lock_guard guard(state.lock);
      state.threads.push_back(vantrel::test::currentThreadName());
    }
    if (const double seconds = state.delaySeconds; seconds > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
  }
  const int result = static_cast<int>(::syscall(SYS_fsync, descriptor));
  if (watched) ++state.finished;
  return result;
}

#include "support/SlowSync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantrel::test {
namespace {

std::atomic<double> delaySeconds{0};
std::atomic<int> delayedSyncs{0};

}  // namespace

SlowSync::SlowSync(double seconds) {
  delayedSyncs = 0;
  delaySeconds = seconds;
}

SlowSync::~SlowSync() { delaySeconds = 0; }

int SlowSync::syncs() const { return delayedSyncs; }

}  // namespace vantrel::test

// Linked into the test program with `SlowSync`, this definition is the one the program's calls
// reach: the product's files sync through it, the C library's is left out.
extern "C" int fsync(int descriptor) {
  if (const double seconds = vantrel::test::delaySeconds; seconds > 0) {
    ++vantrel::test::delayedSyncs;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

#include "platform/GlobalPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ThreadName.h"

namespace vantrel {
namespace {

class Pool {
 public:
  Pool() {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < count; ++i) {
      // Deliberately detached: the pool serves until the process ends, and joining at exit could
      // wait forever on a job blocked on a device.
      std::thread([this] { serve(); }).detach();
    }
  }

  void add(std::function<void()> work) {
    {
      std::lock_guard guard(lock_);
      pending_.push_back(std::move(work));
    }
    changed_.notify_one();
  }

 private:
  void serve() {
    nameCurrentThread("global pool");
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !pending_.empty(); });
        work = std::move(pending_.front());
        pending_.pop_front();
      }
      try {
        work();
      } catch (...) {
      }
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace

void runInBackground(std::function<void()> work) {
  static Pool* const pool = new Pool;  // never destroyed: its threads outlive static destruction
  pool->add(std::move(work));
}

}  // namespace vantrel

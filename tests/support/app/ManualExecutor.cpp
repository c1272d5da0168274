/*
 * Keeps posted work in a queue under a lock until the test runs it.
 */
#include "support/app/ManualExecutor.h"

namespace vantrel::test {

void ManualExecutor::post(std::function<void()> work) {
  std::lock_guard guard(lock_);
  queue_.push_back(std::move(work));
}

int ManualExecutor::runPending() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard guard(lock_);
    // Swapped out under the lock, so the work runs unlocked and may post again without a deadlock.
    due.swap(queue_);
  }
  for (auto& work : due) work();
  return static_cast<int>(due.size());
}

int ManualExecutor::pending() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(queue_.size());
}

}  // namespace vantrel::test

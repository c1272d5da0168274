#include "platform/PendingWork.h"

#include <algorithm>
#include <chrono>

namespace vantrel {

std::shared_ptr<PendingWork> PendingWork::make() { return std::make_shared<PendingWork>(Private{}); }

PendingWork::Token PendingWork::begin() {
  {
    std::lock_guard guard(lock_);
    ++count_;
  }
  // The token keeps the count alive, so a piece may end after its counter's owner has gone.
  return Token(nullptr, [self = shared_from_this()](const void*) { self->ended(); });
}

bool PendingWork::none() const {
  std::lock_guard guard(lock_);
  return count_ == 0;
}

bool PendingWork::waitForNone(double timeout) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, std::chrono::duration<double>(std::max(timeout, 0.0)),
                           [this] { return count_ == 0; });
}

void PendingWork::ended() {
  {
    std::lock_guard guard(lock_);
    --count_;
  }
  changed_.notify_all();
}

}  // namespace vantrel

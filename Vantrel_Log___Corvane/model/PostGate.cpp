/*
 * Holds one mutex through each hand-over, so `close` cannot return while the executor is in use.
 */
#include "model/PostGate.h"

#include "model/MainExecutor.h"

namespace vantrel {

void PostGate::post(std::function<void()> work) {
  std::lock_guard guard(lock_);
  if (executor_) executor_->post(std::move(work));
}

void PostGate::close() {
  std::lock_guard guard(lock_);
  executor_ = nullptr;
}

}  // namespace vantrel

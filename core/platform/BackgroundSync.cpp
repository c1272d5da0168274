/*
 * Hands fsync calls to a worker queue, merging requests through a flag and keeping the first
 * failure, with the shared fields under a lock that is not held during disk work.
 */
#include "platform/BackgroundSync.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/AtomicFile.h"

namespace vantrel {

BackgroundSync::BackgroundSync(std::string threadName) : threadName_(std::move(threadName)) {}

BackgroundSync::~BackgroundSync() { drain(); }

void BackgroundSync::request(int descriptor, const std::optional<std::filesystem::path>& folder) {
  std::lock_guard guard(lock_);
  // Stored before the early return, so a request that joins a queued sync still passes its folder
  // on.
  if (folder) folder_ = folder;
  if (queued_) return;  // the queued sync has not begun: it takes these bytes too
  queued_ = true;
  if (!queue_) queue_.emplace(threadName_);
  queue_->async([this, descriptor] { run(descriptor); });
}

std::optional<std::error_code> BackgroundSync::error() const {
  std::lock_guard guard(lock_);
  return error_;
}

void BackgroundSync::drain() {
  SerialQueue* queue = nullptr;
  {
    std::lock_guard guard(lock_);
    // Only the pointer is fetched under the lock: run takes the same lock, so waiting with it held
    // would deadlock.
    if (queue_) queue = &*queue_;
  }
  // The queue is made once and never replaced, so it outlives this wait.
  if (queue) queue->sync([] {});
}

void BackgroundSync::run(int descriptor) {
  std::optional<std::filesystem::path> folder;
  {
    std::lock_guard guard(lock_);
    // Cleared before fsync starts, so a request arriving during it queues another run.
    queued_ = false;
    folder = std::exchange(folder_, std::nullopt);
  }
  std::error_code failure;
  if (::fsync(descriptor) != 0) failure.assign(errno, std::generic_category());
  if (!failure && folder) failure = syncFolder(*folder);
  if (!failure) return;
  std::lock_guard guard(lock_);
  if (!error_) error_ = failure;
}

}  // namespace vantrel

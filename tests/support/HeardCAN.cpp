/*
 * The callbacks append under one lock and the getters return copies, so a test can look while the
 * source is still delivering.
 */
#include "support/HeardCAN.h"

#include "support/Eventually.h"
#include "support/ProcessThreads.h"

namespace vantrel::test {

void HeardCAN::attach(CANSource& source) {
  source.setOnFrame(frameRecorder());
  source.setOnEvent([this](const CANSourceEvent& event) {
    std::lock_guard guard(lock_);
    events_.push_back(event);
  });
}

CANSource::FrameCallback HeardCAN::frameRecorder() {
  return [this](const CANFrame& frame) {
    // Read here, on the delivering thread, and before locking to keep the lock short.
    std::string thread = currentThreadName();
    std::lock_guard guard(lock_);
    // Both lists grow under the same lock, so equal indexes belong to the same frame.
    frames_.push_back(frame);
    threads_.push_back(std::move(thread));
  };
}

std::vector<CANFrame> HeardCAN::frames() const {
  std::lock_guard guard(lock_);
  return frames_;
}

std::vector<std::string> HeardCAN::threads() const {
  std::lock_guard guard(lock_);
  return threads_;
}

std::vector<CANSourceEvent> HeardCAN::events() const {
  std::lock_guard guard(lock_);
  return events_;
}

bool HeardCAN::framesAtLeast(std::size_t count, double timeoutSeconds) const {
  // The getter locks for itself, so `lock_` must not be held here: the mutex isn't recursive.
  return eventually([&] { return frames().size() >= count; }, timeoutSeconds);
}

bool HeardCAN::eventsAtLeast(std::size_t count, double timeoutSeconds) const {
  return eventually([&] { return events().size() >= count; }, timeoutSeconds);
}

}  // namespace vantrel::test

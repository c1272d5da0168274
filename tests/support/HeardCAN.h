#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "meters/CANSource.h"

namespace vantrel::test {

/// Everything a `CANSource` handed to its callbacks: the frames with the thread each came on, and
/// the events. Callable from any thread.
class HeardCAN {
 public:
  /// Sets both callbacks of `source` to record into this object, which must outlive the source's
  /// listening.
  void attach(CANSource& source);
  /// A frame callback that records into this object (a cable's raw frame handler, say), which must
  /// outlive the callback's calls.
  CANSource::FrameCallback frameRecorder();

  std::vector<CANFrame> frames() const;
  /// The kernel name of the thread each frame came on.
  std::vector<std::string> threads() const;
  std::vector<CANSourceEvent> events() const;

  /// Waits until at least `count` frames, or events, have come; false when they did not in time.
  bool framesAtLeast(std::size_t count, double timeoutSeconds = 5) const;
  bool eventsAtLeast(std::size_t count, double timeoutSeconds = 5) const;

 private:
  mutable std::mutex lock_;
  std::vector<CANFrame> frames_;
  std::vector<std::string> threads_;
  std::vector<CANSourceEvent> events_;
};

}  // namespace vantrel::test

#pragma once

#include <atomic>
#include <memory>

#include "platform/Uptime.h"

namespace vantrel::test {

/// An uptime clock that moves only when the test moves it, for pinning a part's timing without
/// sleeping. Its `clock()` functions share the time with it (also across threads) and stay usable
/// after the ManualClock itself is gone.
class ManualClock {
 public:
  explicit ManualClock(double start = 1000.0);

  double now() const { return time_->load(); }
  void set(double seconds) { time_->store(seconds); }
  void advance(double seconds);

  /// A clock function reading this time, for any part that takes an `UptimeClock`.
  UptimeClock clock() const;

 private:
  std::shared_ptr<std::atomic<double>> time_;
};

}  // namespace vantrel::test

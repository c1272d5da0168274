/*
 * Keeps the time in one shared atomic that the clock functions co-own.
 */
#include "support/ManualClock.h"

namespace vantrel::test {

ManualClock::ManualClock(double start) : time_(std::make_shared<std::atomic<double>>(start)) {}

void ManualClock::advance(double seconds) {
  double current = time_->load();
  // A failed exchange reloads `current`, so no concurrent advance is lost.
  while (!time_->compare_exchange_weak(current, current + seconds)) {
  }
}

UptimeClock ManualClock::clock() const {
  return [time = time_] { return time->load(); };
}

}  // namespace vantrel::test

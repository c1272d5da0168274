#pragma once

#include <chrono>

#include "model/Clock.h"
#include "support/ManualClock.h"

namespace vantrel::test {

/// Clocks that move only when the test moves them. A sleep advances the steady clock at once and
/// is remembered, so a test sees how long the model would have blocked without waiting for it.
class SettableClock final : public Clock {
 public:
  ManualClock steady;
  std::chrono::system_clock::time_point wall{std::chrono::seconds(1'700'000'000)};
  double slept = 0;

  double steadySeconds() const override { return steady.now(); }
  std::chrono::system_clock::time_point wallTime() const override { return wall; }
  void sleep(double seconds) override {
    if (seconds <= 0) return;
    slept += seconds;
    steady.advance(seconds);
  }
};

}  // namespace vantrel::test

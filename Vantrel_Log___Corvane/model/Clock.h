#pragma once

#include <chrono>

namespace vantrel {

/// The model's clocks: the steady clock for intervals and time-outs, the wall clock only for
/// stamps and names, and a blocking sleep of the calling thread.
class Clock {
 public:
  virtual ~Clock() = default;

  /// Seconds on the steady clock (system uptime); only differences mean anything.
  virtual double steadySeconds() const = 0;

  /// The wall-clock time now.
  virtual std::chrono::system_clock::time_point wallTime() const = 0;

  /// Blocks the calling thread for `seconds` (nothing for 0 or less).
  virtual void sleep(double seconds) = 0;
};

/// The real clocks of the machine.
class SystemClock final : public Clock {
 public:
  double steadySeconds() const override;
  std::chrono::system_clock::time_point wallTime() const override;
  void sleep(double seconds) override;
};

}  // namespace vantrel

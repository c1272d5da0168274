#pragma once

#include <cmath>
#include <functional>

#include "gps/PerfMeter.h"

namespace vantrel::test {

/// Feeds a `PerfMeter` as the logging engine would: one sample at a time on a steady clock.
struct PerfDrive {
  PerfMeter& meter;
  double t = 0;
  double step = 0.04;  // 25 samples a second
  const char* label = "GPS";

  /// One sample at `time`.
  void at(double time, double mph, double throttle = 100) {
    t = time;
    meter.feed(label, t, mph, throttle, NAN);
  }

  /// One sample a step after the last.
  void next(double mph, double throttle = 100) { at(t + step, mph, throttle); }

  /// Standing still for two samples: enough to arm from a fresh meter.
  void standstill() {
    next(0);
    next(0);
  }

  /// Samples every step while `speedAt` (seconds since the first of them) is below `untilMph`.
  void accelerate(const std::function<double(double)>& speedAt, double untilMph, double throttle = 100) {
    const double start = t;
    for (int i = 1;; ++i) {
      const double mph = speedAt(i * step);
      at(start + i * step, mph, throttle);
      if (mph >= untilMph) return;
    }
  }

  /// Holds `mph` for `seconds`.
  void hold(double mph, double seconds, double throttle = 100) {
    const double end = t + seconds;
    while (t + step <= end + 1e-9) next(mph, throttle);
  }

  /// Comes to a stop and stays there long enough to end the run under way.
  void stop() {
    next(0);
    at(t + 0.6, 0);
    at(t + 0.6, 0);
  }
};

}  // namespace vantrel::test

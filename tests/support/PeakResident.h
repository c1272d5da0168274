#pragma once

#include <cstddef>

namespace vantrel::test {

/// How far this process's resident memory rises over a stretch of a test, at its peak: made, it
/// resets the kernel's high-water mark of resident memory to what is resident now; `growth` is
/// how far the mark has since risen above that. Measures what a reader really touches (under the
/// sanitizers too, with their overhead) without timing anything.
class PeakResident {
 public:
  PeakResident();

  /// Bytes of the rise, at most; zero while the peak has not passed the start.
  std::size_t growth() const;

  /// Whether the kernel let the mark be reset: without it `growth` counts from the process's
  /// whole earlier peak, and a test should skip rather than judge.
  bool available() const { return available_; }

 private:
  std::size_t start_ = 0;
  bool available_ = false;
};

}  // namespace vantrel::test

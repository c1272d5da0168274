#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "support/ManualClock.h"

namespace vantrel::test {

/// Delayed work on a `ManualClock`: a part that takes a delay hook hands its work here, and the work
/// runs only when the test moves the clock past its due time. Together they pin a part's timing
/// without sleeping. The hook stays usable after the ManualDelays is gone (its work then never runs).
class ManualDelays {
 public:
  using Work = std::function<void()>;

  explicit ManualDelays(ManualClock& clock);

  /// The hook: holds `work` until `seconds` after the clock's present time. Callable from any thread.
  std::function<void(double seconds, Work work)> hook() const;

  /// Moves the clock on by `seconds`. Each held work item that falls due on the way runs on the
  /// calling thread with the clock set to its due time, in due order (ties in the order they were
  /// held); after each, `settle` runs, so what the item set off finishes before the clock moves on.
  /// Work held meanwhile runs too when it falls due within the stretch.
  void advance(double seconds, const Work& settle = {});

  /// Work items still held.
  std::size_t pending() const;

 private:
  struct State;
  ManualClock& clock_;
  std::shared_ptr<State> state_;
};

}  // namespace vantrel::test

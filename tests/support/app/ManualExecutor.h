#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "model/MainExecutor.h"

namespace vantrel::test {

/// A main-thread executor the test pumps: work posted from any thread waits until `runPending`.
class ManualExecutor final : public MainExecutor {
 public:
  void post(std::function<void()> work) override;

  /// Runs what was posted before the call, in order (work posted meanwhile waits); the count run.
  int runPending();

  int pending() const;

 private:
  mutable std::mutex lock_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace vantrel::test

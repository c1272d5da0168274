#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace vantrel {

class MainExecutor;

/// The way back to the main thread for work that may outlive the model that started it: the
/// logging engine's callbacks (its logger thread may still run after the model is gone, at quit)
/// and background jobs. While open, `post` hands work to the main executor; once the model closes
/// the gate, work is dropped, so nothing reaches an executor that may no longer exist.
/// Shared by the model and every callback it installs. Any thread.
class PostGate {
 public:
  /// The executor must live until `close` returns.
  explicit PostGate(MainExecutor& executor) : executor_(&executor) {}

  /// Queues `work` on the main thread; nothing once the gate is closed.
  void post(std::function<void()> work);

  /// From now on nothing is posted; waits for a `post` that is handing work over.
  void close();

 private:
  std::mutex lock_;
  MainExecutor* executor_;  // none once closed
};

}  // namespace vantrel

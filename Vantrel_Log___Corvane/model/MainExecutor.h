#pragma once

#include <functional>

namespace vantrel {

/// Runs work on the main thread. Core callbacks arrive on the logger, serial and pool threads; they
/// reach the model only through `post`, and each posted block holds the model by `QPointer`, doing
/// nothing when the model is gone.
class MainExecutor {
 public:
  virtual ~MainExecutor() = default;

  /// Queues `work` to run later on the main thread, in the order posted. Any thread may call it.
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace vantrel

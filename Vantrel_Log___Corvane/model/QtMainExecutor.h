#pragma once

#include <QObject>

#include "model/MainExecutor.h"

namespace vantrel {

/// Posts work into Qt's event loop of the thread that made the executor (the main thread). Work
/// still queued when the executor is destroyed is dropped.
class QtMainExecutor final : public MainExecutor {
 public:
  QtMainExecutor();

  void post(std::function<void()> work) override;

 private:
  QObject context_;  // lives on the main thread; its queued calls die with it
};

}  // namespace vantrel

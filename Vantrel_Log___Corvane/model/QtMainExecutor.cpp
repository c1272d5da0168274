/*
 * Queues each posted callable on the thread `context_` lives in, so `post` returns first.
 */
#include "model/QtMainExecutor.h"

#include <QMetaObject>

namespace vantrel {

QtMainExecutor::QtMainExecutor() = default;

void QtMainExecutor::post(std::function<void()> work) {
  QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace vantrel

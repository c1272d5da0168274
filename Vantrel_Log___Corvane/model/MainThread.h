#pragma once

#include <QCoreApplication>
#include <QThread>

namespace vantrel {

/// Whether the caller runs on the thread of the Qt application, where the model lives.
inline bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace vantrel

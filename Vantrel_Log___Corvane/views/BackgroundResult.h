#pragma once

#include <memory>
#include <utility>

#include <QFutureWatcher>
#include <QPromise>

#include "platform/GlobalPool.h"

namespace vantrel {

/// Runs `work` on the shared background threads and hands what it returns to `watcher`, whose
/// `finished` then comes on the watcher's own thread. A watcher given another future, or
/// destroyed, drops the result of the earlier work when it comes.
template <class T, class Work>
void computeInBackground(QFutureWatcher<T>& watcher, Work work) {
  auto promise = std::make_shared<QPromise<T>>();
  watcher.setFuture(promise->future());
  promise->start();
  runInBackground([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
}

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include "platform/GlobalPool.h"

namespace vantrel {

/// Runs `work` on the global pool and hands its result to `done` on the main thread, unless
/// `owner` is gone by then: the watcher that reports is the owner's child and goes with it. The
/// future is the work's own, for a caller that wants to wait on it.
template <class Result>
QFuture<Result> inBackground(QObject& owner, std::function<Result()> work, std::function<void(Result)> done) {
  auto* watcher = new QFutureWatcher<Result>(&owner);
  auto promise = std::make_shared<QPromise<Result>>();
  QObject::connect(watcher, &QFutureWatcher<Result>::finished, &owner, [watcher, done = std::move(done)] {
    done(watcher->result());
    watcher->deleteLater();
  });
  QFuture<Result> future = promise->future();
  watcher->setFuture(future);
  promise->start();
  runInBackground([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

/// Background work started again and again (a folder listed anew after each change) where only the
/// newest run counts: each run carries a number, and a result comes through only while its run is
/// still the newest, so a slow run begun before a change can never undo what a later run showed.
/// Results reach nobody once the owner is gone. Main thread only.
template <class Result>
class NewestRun {
 public:
  /// `owner` holds this and outlives every run's report.
  explicit NewestRun(QObject& owner) : owner_(owner) {}

  /// Starts `work` in the background; `done` gets its result unless another run started since.
  void start(std::function<Result()> work, std::function<void(Result)> done) {
    const std::uint64_t run = ++started_;
    inBackground<Result>(owner_, std::move(work), [this, run, done = std::move(done)](Result result) {
      if (run == started_) done(std::move(result));
    });
  }

  /// The number of runs started.
  std::uint64_t started() const { return started_; }

 private:
  QObject& owner_;
  std::uint64_t started_ = 0;
};

}  // namespace vantrel

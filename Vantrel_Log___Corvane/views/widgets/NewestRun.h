#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <QObject>

#include "views/widgets/InBackground.h"

namespace vantrel {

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

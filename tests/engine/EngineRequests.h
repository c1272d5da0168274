#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/LoggerEngine.h"
#include "support/Eventually.h"

namespace vantrel::test {

/// Gathers every outcome handed to the completions it makes. The completions share its state, so
/// one may still be called after the test's own copy is gone (by an engine's teardown).
template <typename Result>
class Answers {
 public:
  std::function<void(const Result& result)> completion() {
    return [state = state_](const Result& result) {
      std::lock_guard guard(state->lock);
      state->results.push_back(result);
    };
  }

  /// The outcomes so far, after waiting until there are at least `count`.
  std::vector<Result> wait(std::size_t count = 1, double timeout = 10) const {
    eventually([&] { return size() >= count; }, timeout);
    std::lock_guard guard(state_->lock);
    return state_->results;
  }

  std::size_t size() const {
    std::lock_guard guard(state_->lock);
    return state_->results.size();
  }

 private:
  struct State {
    std::mutex lock;
    std::vector<Result> results;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// Holds an engine's logger thread inside a job until `release` (or the end of the object), so that
/// the requests made meanwhile all meet in the next cycle.
class HeldCycle {
 public:
  /// Submits the holding job and waits until the logger thread is in it.
  explicit HeldCycle(LoggerEngine& engine) {
    engine.submit([state = state_](OpenPort*) {
      std::unique_lock guard(state->lock);
      state->entered = true;
      state->changed.notify_all();
      state->changed.wait(guard, [&] { return state->released; });
    });
    std::unique_lock guard(state_->lock);
    held_ = state_->changed.wait_for(guard, std::chrono::seconds(10), [&] { return state_->entered; });
  }

  ~HeldCycle() { release(); }

  HeldCycle(const HeldCycle&) = delete;
  HeldCycle& operator=(const HeldCycle&) = delete;

  /// The logger thread reached the job.
  bool held() const { return held_; }

  void release() {
    std::lock_guard guard(state_->lock);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool held_ = false;
};

using RecordAnswers = Answers<LoggerEngine::RecordResult>;
using VerifyAnswers = Answers<LoggerEngine::VerifyResult>;

/// The one outcome of a record request, waited for; an error "no answer" when none came. A stop's
/// outcome is given once the pull it ended is closed too, so that its file, its note and the status
/// are final.
inline LoggerEngine::RecordResult recorded(LoggerEngine& engine, bool on) {
  RecordAnswers answers;
  engine.setRecord(on, answers.completion());
  const std::vector<LoggerEngine::RecordResult> results = answers.wait();
  if (results.size() != 1) return {.file = std::nullopt, .error = Error("no answer")};
  if (!on && !engine.waitForPull(20)) return {.file = std::nullopt, .error = Error("the pull was not closed")};
  return results.front();
}

/// Waits until the open pull has at least `rows` rows; false on time-out.
inline bool rowsWritten(const LoggerEngine& engine, long rows) {
  return eventually([&] { return engine.status().rows >= rows; }, 20);
}

}  // namespace vantrel::test

#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vantrel {

/// A queue of work run in order on one worker thread of its own, named after the queue: ordered
/// work, delayed work and repeating timers. Work never runs after `stop()` has returned, and
/// `stop()` waits for the item that is running.
class SerialQueue {
 public:
  using Work = std::function<void()>;

 private:
  struct State;

 public:
  /// A repeating timer on a queue; cancelled when cancelled explicitly, when the handle dies, or
  /// when its queue stops.
  class Timer {
   public:
    Timer() = default;
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    /// No tick begins after this returns, except one the queue is already running when it is
    /// called from another thread.
    void cancel();
    bool active() const;

   private:
    friend class SerialQueue;
    Timer(std::shared_ptr<bool> cancelled, std::weak_ptr<State> state);
    std::shared_ptr<bool> cancelled_;  // guarded by the queue's lock
    std::weak_ptr<State> state_;
  };

  explicit SerialQueue(std::string name);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& name() const { return name_; }

  /// Runs `work` after the work queued before it. Ignored once the queue has stopped.
  void async(Work work);

  /// Runs `work` no earlier than `seconds` from now.
  void asyncAfter(double seconds, Work work);

  /// Runs `work` on the queue and waits for it; runs it at once when called on the queue itself.
  /// Returns without running it when the queue has stopped. What the work throws reaches the caller.
  void sync(const Work& work);

  /// Calls `tick` after `firstSeconds`, then every `intervalSeconds` until the timer is cancelled.
  /// A tick that falls behind is dropped rather than run in a burst.
  [[nodiscard]] Timer scheduleRepeating(double firstSeconds, double intervalSeconds, Work tick);

  /// Whether the calling thread is this queue's worker.
  bool isCurrent() const;

  /// Drops the pending work, waits for the running item (unless called from it) and ends the worker.
  /// Idempotent.
  void stop();

 private:
  std::string name_;
  std::shared_ptr<State> state_;
};

}  // namespace vantrel

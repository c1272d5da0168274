#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

/// A queue of work run in order on one worker thread of its own, named after the queue: ordered
/// work, delayed work and repeating timers. Work never runs after `stop()` has returned, and
/// `stop()` waits for the item that is running.
class SerialQueue {
 public:
  using Work = std::function<void()>;

  /// Where a repeating timer's tick stands in its schedule, as a dispatch timer tells its handler.
  struct Tick {
    /// The uptime (seconds, as `uptime()` reads them) the tick was due at: the moment the timer
    /// was scheduled, plus its first delay, plus a whole number of intervals.
    double due = 0;
    /// Ticks of the schedule that passed without running since the timer started, because the
    /// queue came back to the timer after the next one was already due.
    std::int64_t skipped = 0;
  };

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

  /// Calls `tick` after `firstSeconds`, then every `intervalSeconds` until the timer is cancelled,
  /// on a fixed schedule: a late tick does not move the ones after it. Ticks whose time passed
  /// while the queue was busy, or its thread was kept waiting, are skipped and counted rather than
  /// run in a burst; the timer then goes on at the next tick of its schedule.
  [[nodiscard]] Timer scheduleRepeating(double firstSeconds, double intervalSeconds, Work tick);

  /// Inside a timer's tick, and whatever the tick calls on its thread: where that tick stands in
  /// its schedule. None on any other thread, and in work that is no timer's tick.
  static std::optional<Tick> currentTick();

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

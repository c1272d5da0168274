#include "platform/SerialQueue.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ThreadName.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration toDuration(double seconds) {
  if (!(seconds > 0)) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

/// The tick running on this thread, for `currentTick`; set only while a timer's tick runs.
thread_local const SerialQueue::Tick* runningTick = nullptr;

}  // namespace

struct SerialQueue::State {
  struct Entry {
    SerialQueue::Work work;
    Clock::duration interval{};        // zero for work that runs once
    std::shared_ptr<bool> cancelled;  // set for timers only
    std::int64_t skipped = 0;          // a timer's ticks that passed without running
  };
  // Ordered by due time, then by submission, so work queued at one moment keeps its order.
  using Key = std::pair<Clock::time_point, std::uint64_t>;

  std::mutex lock;
  std::condition_variable changed;
  std::map<Key, Entry> entries;
  std::uint64_t nextSequence = 0;
  bool stopped = false;
  std::thread::id workerId;

  std::mutex joinLock;
  std::thread worker;

  void add(Clock::time_point due, Entry entry) {
    entries.emplace(Key{due, nextSequence++}, std::move(entry));
  }

  void run(const std::string& name) {
    nameCurrentThread(name);
    std::unique_lock guard(lock);
    while (!stopped) {
      if (entries.empty()) {
        changed.wait(guard);
        continue;
      }
      auto first = entries.begin();
      if (first->second.cancelled && *first->second.cancelled) {
        Entry cancelled = std::move(first->second);
        entries.erase(first);
        destroyUnlocked(guard, std::move(cancelled));
        continue;
      }
      const Clock::time_point due = first->first.first;
      if (due > Clock::now()) {
        changed.wait_until(guard, due);
        continue;
      }
      Entry entry = std::move(first->second);
      entries.erase(first);
      guard.unlock();
      runOne(due, entry);
      if (entry.interval == Clock::duration::zero()) entry.work = nullptr;  // released unlocked
      guard.lock();
      if (entry.interval > Clock::duration::zero() && !*entry.cancelled && !stopped) {
        const Clock::time_point next = nextDue(due, entry);
        add(next, std::move(entry));
      } else if (entry.work) {
        destroyUnlocked(guard, std::move(entry));  // a timer that ends here
      }
    }
  }

  /// Runs one item without the lock held; a timer's tick can see its place in the schedule.
  static void runOne(Clock::time_point due, const Entry& entry) {
    const bool isTick = entry.interval > Clock::duration::zero();
    const SerialQueue::Tick tick{std::chrono::duration<double>(due.time_since_epoch()).count(), entry.skipped};
    runningTick = isTick ? &tick : nullptr;
    try {
      entry.work();
    } catch (...) {
      // A failing work item must not take the queue, and everything behind it, down with it.
    }
    runningTick = nullptr;
  }

  /// The timer's next time on its schedule after the tick due at `due`: one interval on, or, when
  /// that has passed already, the first one still to come, the passed ones counted as skipped.
  static Clock::time_point nextDue(Clock::time_point due, Entry& entry) {
    const std::int64_t passed = (Clock::now() - due) / entry.interval;  // the tick ran once due
    entry.skipped += passed;
    return due + (passed + 1) * entry.interval;
  }

  /// Lets `entry` go without the lock held: a closure's destructor may call into this queue.
  static void destroyUnlocked(std::unique_lock<std::mutex>& guard, Entry entry) {
    guard.unlock();
    entry = Entry{};
    guard.lock();
  }
};

SerialQueue::Timer::Timer(std::shared_ptr<bool> cancelled, std::weak_ptr<State> state)
    : cancelled_(std::move(cancelled)), state_(std::move(state)) {}

SerialQueue::Timer& SerialQueue::Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    cancelled_ = std::move(other.cancelled_);
    state_ = std::move(other.state_);
  }
  return *this;
}

SerialQueue::Timer::~Timer() { cancel(); }

void SerialQueue::Timer::cancel() {
  if (!cancelled_) return;
  if (const auto state = state_.lock()) {
    std::lock_guard guard(state->lock);
    *cancelled_ = true;
    state->changed.notify_all();
  }
  cancelled_.reset();
  state_.reset();
}

bool SerialQueue::Timer::active() const {
  const auto state = state_.lock();
  if (!state || !cancelled_) return false;
  std::lock_guard guard(state->lock);
  return !*cancelled_ && !state->stopped;
}

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {
  // The worker shares the state, so it stays valid even when the queue is destroyed from one of
  // its own work items and the worker has to be detached.
  std::lock_guard guard(state_->joinLock);
  state_->worker = std::thread([state = state_, name = name_] { state->run(name); });
  std::lock_guard stateGuard(state_->lock);
  state_->workerId = state_->worker.get_id();
}

SerialQueue::~SerialQueue() { stop(); }

void SerialQueue::async(Work work) { asyncAfter(0, std::move(work)); }

void SerialQueue::asyncAfter(double seconds, Work work) {
  // Notified under the lock: once it is released the work may run, and may destroy this queue.
  std::lock_guard guard(state_->lock);
  if (state_->stopped) return;
  state_->add(Clock::now() + toDuration(seconds), State::Entry{std::move(work), {}, nullptr});
  state_->changed.notify_all();
}

void SerialQueue::sync(const Work& work) {
  if (isCurrent()) {
    work();
    return;
  }
  // The promise dies unfulfilled when the queue drops the item, which wakes the waiter as well.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  async([&work, done] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  done.reset();
  try {
    finished.get();
  } catch (const std::future_error&) {
  }
}

SerialQueue::Timer SerialQueue::scheduleRepeating(double firstSeconds, double intervalSeconds, Work tick) {
  auto cancelled = std::make_shared<bool>(false);
  Clock::duration interval = toDuration(intervalSeconds);
  if (interval <= Clock::duration::zero()) interval = std::chrono::milliseconds(1);
  std::lock_guard guard(state_->lock);
  if (state_->stopped) *cancelled = true;
  else state_->add(Clock::now() + toDuration(firstSeconds), State::Entry{std::move(tick), interval, cancelled});
  state_->changed.notify_all();
  return Timer(std::move(cancelled), state_);
}

std::optional<SerialQueue::Tick> SerialQueue::currentTick() {
  if (runningTick == nullptr) return std::nullopt;
  return *runningTick;
}

bool SerialQueue::isCurrent() const {
  std::lock_guard guard(state_->lock);
  return std::this_thread::get_id() == state_->workerId;
}

void SerialQueue::stop() {
  std::map<State::Key, State::Entry> dropped;
  bool onWorker = false;
  {
    std::lock_guard guard(state_->lock);
    state_->stopped = true;
    dropped.swap(state_->entries);
    onWorker = std::this_thread::get_id() == state_->workerId;
  }
  state_->changed.notify_all();
  dropped.clear();  // outside the lock: a closure's destructor may touch this queue
  std::lock_guard joinGuard(state_->joinLock);
  if (!state_->worker.joinable()) return;
  if (onWorker) state_->worker.detach();
  else state_->worker.join();
}

}  // namespace vantrel

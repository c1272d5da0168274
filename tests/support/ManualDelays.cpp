/*
 * Holds work sorted by due time and releases it by stepping a manual clock from one due time to
 * the next. Hooks co-own the queue, and its lock is released before work runs, so an item can
 * queue more work through the hook.
 */
#include "support/ManualDelays.h"

#include <map>
#include <mutex>
#include <utility>

namespace vantrel::test {

struct ManualDelays::State {
  std::mutex lock;
  std::map<std::pair<double, std::uint64_t>, Work> held;  // by due time, then by arrival
  std::uint64_t next = 0;
};

ManualDelays::ManualDelays(ManualClock& clock) : clock_(clock), state_(std::make_shared<State>()) {}

std::function<void(double, ManualDelays::Work)> ManualDelays::hook() const {
  return [state = state_, clock = clock_.clock()](double seconds, Work work) {
    std::lock_guard guard(state->lock);
    state->held.emplace(std::pair{clock() + seconds, state->next++}, std::move(work));
  };
}

void ManualDelays::advance(double seconds, const Work& settle) {
  const double target = clock_.now() + seconds;
  for (;;) {
    Work work;
    {
      std::lock_guard guard(state_->lock);
      const auto first = state_->held.begin();
      if (first == state_->held.end() || first->first.first > target) break;
      // An item may already be overdue when the test has set the clock itself; it then runs at the
      // present time, as the clock must not go back.
      if (first->first.first > clock_.now()) clock_.set(first->first.first);
      work = std::move(first->second);
      state_->held.erase(first);
    }
    work();
    if (settle) settle();
  }
  clock_.set(target);
  if (settle) settle();
}

std::size_t ManualDelays::pending() const {
  std::lock_guard guard(state_->lock);
  return state_->held.size();
}

}  // namespace vantrel::test

/*
 * Feeds frames to the owner's callback from a thread that shares `State` with the source. `start`
 * launches the thread, `stop` only raises a flag and wakes it, and `join` collects it at the next
 * start or on destruction. Callbacks are copied under the lock and called outside it, so they may
 * call back into the source.
 */
#include "sim/SimListenSource.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "sim/SimBroadcast.h"
#include "sim/SimEngine.h"

namespace vantrel {
namespace {

constexpr auto frameInterval = std::chrono::duration<double>(SimBroadcast::interval);

}  // namespace

// The thread holds its own reference to this, so a source destroyed from inside a callback leaves
// it valid until `run` returns.
struct SimListenSource::State {
  explicit State(std::shared_ptr<SimEngine> engine) : engine(std::move(engine)) {}

  const std::shared_ptr<SimEngine> engine;
  mutable std::mutex lock;
  std::condition_variable changed;  // `stopped` was set
  FrameCallback onFrame;
  EventCallback onEvent;
  bool stopped = true;
  std::thread thread;

  void send(const CANSourceEvent& event) const {
    EventCallback callback;
    {
      std::lock_guard guard(lock);
      callback = onEvent;
    }
    if (callback) callback(event);
  }
};

SimListenSource::SimListenSource(std::shared_ptr<SimEngine> engine)
    : state_(std::make_shared<State>(std::move(engine))) {}

SimListenSource::~SimListenSource() {
  {
    std::lock_guard guard(state_->lock);
    state_->stopped = true;
  }
  state_->changed.notify_all();
  join();
}

// The handle is moved out under the lock but joined outside it, because the thread needs that lock
// to see `stopped`.
void SimListenSource::join() {
  std::thread thread;
  {
    std::lock_guard guard(state_->lock);
    thread = std::move(state_->thread);
  }
  if (!thread.joinable()) return;
  // The owner may let go of the source from inside its own frame callback.
  if (thread.get_id() == std::this_thread::get_id()) thread.detach();
  else thread.join();
}

CANSource::FrameCallback SimListenSource::onFrame() const {
  std::lock_guard guard(state_->lock);
  return state_->onFrame;
}

void SimListenSource::setOnFrame(FrameCallback callback) {
  std::lock_guard guard(state_->lock);
  state_->onFrame = std::move(callback);
}

CANSource::EventCallback SimListenSource::onEvent() const {
  std::lock_guard guard(state_->lock);
  return state_->onEvent;
}

void SimListenSource::setOnEvent(EventCallback callback) {
  std::lock_guard guard(state_->lock);
  state_->onEvent = std::move(callback);
}

std::string SimListenSource::description() const { return "the simulator (no adapter, no car)"; }

void SimListenSource::start() {
  // `join` does not set `stopped` itself, so a running source must be stopped before it is started
  // again.
  join();  // a thread of an earlier start ends at its next look
  {
    std::lock_guard guard(state_->lock);
    state_->stopped = false;
    // The new thread blocks on the lock until the handle is stored. Its first frames may still
    // arrive before the info event below.
    state_->thread = std::thread([state = state_] { run(state); });
  }
  state_->send(CANSourceEvent::info("listening to the simulator"));
}

// The thread is left for `join` to collect. `ended` is sent on each call, even when nothing was
// running.
void SimListenSource::stop() {
  {
    std::lock_guard guard(state_->lock);
    state_->stopped = true;
  }
  state_->changed.notify_all();
  state_->send(CANSourceEvent::ended("stopped"));
}

void SimListenSource::run(const std::shared_ptr<State>& state) {
  nameCurrentThread("listen sim");
  const double t0 = uptime();
  SimBroadcast bus;
  std::unique_lock guard(state->lock);
  while (!state->stopped) {
    const FrameCallback onFrame = state->onFrame;
    guard.unlock();
    // Going through 64 bits makes the stamp wrap after 2^32 microseconds, about 71.6 minutes;
    // converting a larger double straight to 32 bits is undefined.
    const auto timeUS = static_cast<std::uint32_t>(static_cast<std::uint64_t>((uptime() - t0) * 1'000'000));
    const auto round = bus.next(state->engine->values(), timeUS);
    if (onFrame) {
      for (const CANFrame& frame : round) onFrame(frame);
    }
    guard.lock();
    // The wait releases the lock and ends early on `stopped`. The interval is counted from the end
    // of a round, so the work of sending adds to the period.
    state->changed.wait_for(guard, frameInterval, [&] { return state->stopped; });
  }
}

}  // namespace vantrel

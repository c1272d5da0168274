#include "engine/LoggerEngine.h"

#include <chrono>
#include <utility>

#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "gps/GpsSource.h"
#include "link/ECUSession.h"
#include "link/PollTiers.h"
#include "meters/AFRSource.h"
#include "meters/WidebandDevice.h"
#include "platform/DataFolder.h"
#include "platform/ThreadName.h"
#include "platform/TraceLog.h"
#include "settings/AuxGauge.h"
#include "sim/SimEngine.h"

namespace vantrel {
namespace {

/// The diary's switch, read and written under the trace lock, which also keeps each line's size
/// check, cut and append one step.
struct TraceState {
  std::mutex lock;
  bool toFile = true;
};

TraceState& traceState() {
  static TraceState state;
  return state;
}

}  // namespace

LoggerEngine::Config::Config()
    : aux(AuxGauge::current()),
      pullFolder(PullWriter::pullsFolder()),
      rules(DangerRule::defaultRules()),
      slowKeys(PollTiers::defaultSlowKeys()) {}

std::shared_ptr<LoggerEngine> LoggerEngine::make(Config config) {
  return std::make_shared<LoggerEngine>(Token{}, std::move(config));
}

LoggerEngine::LoggerEngine(Token, Config config) : config_(std::move(config)) {}

LoggerEngine::~LoggerEngine() {
  // The last owner may be either thread itself, which cannot join itself.
  for (std::thread* thread : {&searchThread_, &thread_}) {
    if (!thread->joinable()) continue;
    if (thread->get_id() == std::this_thread::get_id()) thread->detach();
    else thread->join();
  }
}

void LoggerEngine::start() {
  {
    std::lock_guard guard(lock_);
    if (running_) return;
    running_ = true;
  }
  // An earlier session's thread holds its engine until it ends, so it can be let go of here.
  if (thread_.joinable()) thread_.detach();
  thread_ = std::thread([weak = weak_from_this()] {
    nameCurrentThread("logger");
    if (const std::shared_ptr<LoggerEngine> engine = weak.lock()) engine->run();
  });
}

void LoggerEngine::stop() {
  {
    std::lock_guard guard(lock_);
    running_ = false;
  }
  changed_.notify_all();
}

bool LoggerEngine::wait(double timeout) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, std::chrono::duration<double>(std::max(timeout, 0.0)),
                           [this] { return finished_ && closingPulls_ == 0; });
}

bool LoggerEngine::waitForPull(double timeout) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, std::chrono::duration<double>(std::max(timeout, 0.0)),
                           [this] { return !writer_ && closingPulls_ == 0; });
}

bool LoggerEngine::isRunning() const { return guarded(running_); }

LoggerEngine::Status LoggerEngine::status() const { return guarded(status_); }

std::vector<Channel> LoggerEngine::channels() const { return guarded(channels_); }

std::vector<ParamDef> LoggerEngine::params() const { return guarded(params_); }

std::shared_ptr<SimEngine> LoggerEngine::sim() const { return guarded(sim_); }

std::shared_ptr<AFRSource> LoggerEngine::wideband() const { return guarded(wideband_); }

void LoggerEngine::setGps(std::shared_ptr<GpsSource> gps) {
  std::shared_ptr<GpsSource> replaced;
  {
    std::lock_guard guard(lock_);
    replaced = std::exchange(gps_, std::move(gps));
  }
  // The replaced source may end here, and its teardown (a Bluetooth link's) must not hold the lock.
  replaced.reset();
}

void LoggerEngine::publish(const std::function<void(Status& status)>& change) {
  // The logger thread and the pulls' closing both publish: a copy handed on late would undo a
  // newer one.
  std::lock_guard order(publishOrder_);
  Status copy;
  {
    std::lock_guard guard(lock_);
    change(status_);
    copy = status_;
  }
  if (onStatus_) onStatus_(copy);
}

void LoggerEngine::pause(double seconds) {
  std::unique_lock guard(lock_);
  changed_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return !running_; });
}

void LoggerEngine::log(std::string_view message) {
  TraceState& state = traceState();
  std::lock_guard guard(state.lock);
  if (!state.toFile) return;
  // The data folder is looked up at each line, as everywhere, so it follows HOME.
  TraceLog(dataFolder() / sessionLogName).append(message);
}

void LoggerEngine::trace(std::string_view message) { log(message); }

void LoggerEngine::setTraceToFile(bool on) {
  TraceState& state = traceState();
  std::lock_guard guard(state.lock);
  state.toFile = on;
}

std::mutex& LoggerEngine::cableLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace vantrel

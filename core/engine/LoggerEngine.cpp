#include "engine/LoggerEngine.h"

#include "engine/PullWriter.h"
#include "link/PollTiers.h"
#include "meters/AuxGauge.h"
#include "platform/DataFolder.h"
#include "platform/TraceLog.h"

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

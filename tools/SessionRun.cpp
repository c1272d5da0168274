/*
 * Runs one session while the calling thread waits, and measures it through the engine's callbacks.
 * These fill a shared Meter under its lock, and each status wakes the caller, which waits first
 * for live or failed, then for the asked time or an earlier failure. The callbacks are set before
 * start, so the first status and sample are seen too. After the stop, the rate and cost come from
 * the first and last samples.
 */
#include "SessionRun.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <condition_variable>
#include <mutex>

#include "platform/ThreadCpuTime.h"
#include "sim/SimEngine.h"
#include "sim/SimGPS.h"

namespace vantrel {
namespace {

/// What the logger thread reports to the thread that runs the session.
struct Meter {
  std::mutex lock;
  std::condition_variable changed;
  LoggerEngine::Phase phase;
  std::string message;
  long cycles = 0;
  double firstTime = 0, lastTime = 0;
  double firstCpu = 0, lastCpu = 0;

  void sampled(const Sample& sample) {
    const double cpu = threadCpuTime();  // called on the logger thread: its own processor time
    std::lock_guard guard(lock);
    // The first sample is only the baseline; the last values move with each one.
    if (cycles++ == 0) {
      firstTime = sample.time;
      firstCpu = cpu;
    }
    lastTime = sample.time;
    lastCpu = cpu;
  }
};

}  // namespace

SessionRun::Result SessionRun::run(const Options& options) {
  // Shared with both callbacks, so it lives as long as the engine holds them, even after run
  // returns.
  auto meter = std::make_shared<Meter>();
  const std::shared_ptr<LoggerEngine> engine = LoggerEngine::make(options.config);
  if (options.simReplyDelay) engine->setSimulatorReplyDelay(*options.simReplyDelay);
  engine->setOnSample([meter](const Sample& sample) { meter->sampled(sample); });
  engine->setOnStatus([meter, onMessage = options.onMessage](const LoggerEngine::Status& status) {
    bool newMessage = false;
    {
      std::lock_guard guard(meter->lock);
      meter->phase = status.phase;
      newMessage = status.message != meter->message;
      meter->message = status.message;
    }
    meter->changed.notify_all();
    // Called after the lock is released, so a slow receiver holds up neither the samples nor the
    // waiting thread.
    if (newMessage && onMessage) onMessage(status.message);
  });
  if (options.config.simulate && options.simulatedGps) {
    engine->setGps(std::make_shared<SimGPS>(std::make_shared<SimEngine>()));
  }
  engine->start();

  using Kind = LoggerEngine::Phase::Kind;
  // Reads the phase without locking, so it may only be called with the meter's lock held, as it is
  // inside both waits.
  const auto phaseIs = [&](std::initializer_list<Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), meter->phase.kind) != kinds.end();
  };
  {
    std::unique_lock guard(meter->lock);
    meter->changed.wait(guard, [&] { return phaseIs({Kind::live, Kind::failed}); });
  }
  if (options.record) engine->setRecord(true);
  {
    std::unique_lock guard(meter->lock);
    // The time counts from here, so connecting takes nothing from it.
    meter->changed.wait_for(guard, std::chrono::duration<double>(options.seconds), [&] { return phaseIs({Kind::failed}); });
  }
  engine->stop();
  engine->wait(30);  // a pull's closing may wait for a slow disk

  Result result;
  result.status = engine->status();
  if (options.record && result.status.lastSaved) result.rows = result.status.rows;
  std::lock_guard guard(meter->lock);
  result.cycles = meter->cycles;
  // The first cycle only starts the clock, so n cycles span n - 1 intervals: 251 samples over 10
  // seconds make 25 Hz. With fewer than two there is no interval to divide by.
  if (meter->cycles >= 2) {
    result.rate = static_cast<double>(meter->cycles - 1) / (meter->lastTime - meter->firstTime);
    result.cpuPerCycle = (meter->lastCpu - meter->firstCpu) / static_cast<double>(meter->cycles - 1);
  }
  return result;
}

}  // namespace vantrel

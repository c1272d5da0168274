#include "SessionRun.h"

#include <chrono>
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
    if (newMessage && onMessage) onMessage(status.message);
  });
  if (options.config.simulate && options.simulatedGps) {
    engine->setGps(std::make_shared<SimGPS>(std::make_shared<SimEngine>()));
  }
  engine->start();

  using Kind = LoggerEngine::Phase::Kind;
  {
    std::unique_lock guard(meter->lock);
    meter->changed.wait(guard, [&] { return meter->phase.kind == Kind::live || meter->phase.kind == Kind::failed; });
    meter->changed.wait_for(guard, std::chrono::duration<double>(options.seconds),
                            [&] { return meter->phase.kind == Kind::failed; });
  }
  engine->stop();
  engine->wait(10);

  Result result;
  result.status = engine->status();
  std::lock_guard guard(meter->lock);
  result.cycles = meter->cycles;
  if (meter->cycles >= 2) {
    result.rate = static_cast<double>(meter->cycles - 1) / (meter->lastTime - meter->firstTime);
    result.cpuPerCycle = (meter->lastCpu - meter->firstCpu) / static_cast<double>(meter->cycles - 1);
  }
  return result;
}

}  // namespace vantrel

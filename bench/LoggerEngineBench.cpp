// The logging engine's speed targets, measured on whole simulated sessions.

#include <benchmark/benchmark.h>

#include "SessionRun.h"

namespace vantrel {
namespace {

/// A simulated session at the default 25 Hz for 60 s with the simulator's own reply delay: the
/// achieved rate must be at least 99.5 % of the asked rate (counter "share_of_asked").
void BM_SessionRateAt25Hz(benchmark::State& state) {
  SessionRun::Options options;
  options.config.simulate = true;
  options.config.widebandPort = "sim";
  options.seconds = 60;
  for (auto _ : state) {
    const SessionRun::Result result = SessionRun::run(options);
    state.counters["rate_hz"] = result.rate;
    state.counters["share_of_asked"] = result.rate / options.config.pollHz;
    state.counters["cycles"] = static_cast<double>(result.cycles);
  }
}
BENCHMARK(BM_SessionRateAt25Hz)->Iterations(1)->Unit(benchmark::kSecond);

/// A simulated session with the ECU answering at once and no pacing: the engine's own work per
/// cycle (the logger thread's processor time) must stay under 200 microseconds (counter
/// "engine_cpu_us_per_cycle").
void BM_EngineWorkPerCycle(benchmark::State& state) {
  SessionRun::Options options;
  options.config.simulate = true;
  options.config.widebandPort = "sim";
  options.config.pollHz = 0;
  options.simReplyDelay = 0;
  options.seconds = 10;
  for (auto _ : state) {
    const SessionRun::Result result = SessionRun::run(options);
    state.counters["engine_cpu_us_per_cycle"] = result.cpuPerCycle * 1e6;
    state.counters["rate_hz"] = result.rate;
    state.counters["cycles"] = static_cast<double>(result.cycles);
  }
}
BENCHMARK(BM_EngineWorkPerCycle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantrel

// The logging engine's speed targets, measured on whole simulated sessions.

#include <benchmark/benchmark.h>

#include <optional>

#include "BenchFolder.h"
#include "SessionRun.h"
#include "support/SlowSync.h"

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

/// A simulated session at the default 25 Hz that records a pull for 10 s, on a disk whose every
/// sync takes 1 s (a slow USB stick) and on the same disk unslowed, one after the other: the slowed
/// session must keep at least 95 % of the unslowed one's rate and rows (counters "rate_ratio" and
/// "rows_ratio"), as the poll cycle never waits for a sync.
void BM_RecordingRateOnASlowDisk(benchmark::State& state) {
  const auto recordedSession = [](std::optional<double> syncSeconds) {
    const bench::BenchFolder folder;
    SessionRun::Options options;
    options.config.simulate = true;
    options.config.widebandPort = "sim";
    options.config.pullFolder = folder.path();
    options.record = true;
    options.seconds = 10;
    std::optional<test::SlowSync> slowDisk;
    if (syncSeconds) slowDisk.emplace(*syncSeconds);
    return SessionRun::run(options);
  };
  for (auto _ : state) {
    const SessionRun::Result unslowed = recordedSession(std::nullopt);
    const SessionRun::Result slowed = recordedSession(1.0);
    state.counters["rate_hz_unslowed"] = unslowed.rate;
    state.counters["rate_hz_slowed"] = slowed.rate;
    state.counters["rate_ratio"] = unslowed.rate > 0 ? slowed.rate / unslowed.rate : 0;
    state.counters["rows_ratio"] =
        unslowed.rows > 0 ? static_cast<double>(slowed.rows) / static_cast<double>(unslowed.rows) : 0;
  }
}
BENCHMARK(BM_RecordingRateOnASlowDisk)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantrel

// Opening a replay reads the whole pull before the first row plays, on the main thread: an hour-long
// pull must open in a blink and sit in memory at little more than its numbers. Opening also scans
// the whole recording for danger warnings, and the scrub bar redraws its trace as the window moves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "BenchFolder.h"
#include "SyntheticPull.h"
#include "danger/DangerRule.h"
#include "engine/PullWriter.h"
#include "link/Computer.h"
#include "platform/FileBytes.h"
#include "replay/ReplaySource.h"
#include "settings/AuxGauge.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "sim/SimEngine.h"

namespace {

/// One hour at 25 rows a second by 60 columns. Bytes per second are the file's; the memory counter
/// is what the opened source keeps for its times and values, per cell.
void openAnHourLongReplay(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  constexpr std::size_t rows = 90'000;
  constexpr std::size_t columns = 60;
  const auto path = folder.write("pull-20240612-184501.csv", vantrel::bench::pullText(rows, columns));
  double bytesPerCell = 0;
  for (auto _ : state) {
    const vantrel::ReplaySource source(path, {});
    if (source.rowCount() != rows || source.keys().size() != columns) {
      state.SkipWithError("the pull did not open whole");
      return;
    }
    const std::size_t held = (source.t().capacity() + source.cellCapacity()) * sizeof(double);
    bytesPerCell = static_cast<double>(held) / (rows * columns);
    benchmark::DoNotOptimize(source);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * vantrel::fileSize(path));
  state.counters["bytes_per_cell"] = bytesPerCell;
}
BENCHMARK(openAnHourLongReplay)->Unit(benchmark::kMillisecond)->MinTime(2);

/// An hour of the simulator's drive recorded at 25 rows a second by the pull writer, every channel
/// of a session with the oil gauge, which sags now and then: made once for the benchmarks below.
const vantrel::ReplaySource* anHourOfDriving() {
  static const auto source = []() -> std::unique_ptr<vantrel::ReplaySource> {
    static const vantrel::bench::BenchFolder folder;
    if (!folder.valid()) return nullptr;
    const auto parameters = vantrel::ParamSet::all(true, {});
    const auto channels = vantrel::Channels::all(parameters, vantrel::AuxGauge::current());
    const vantrel::SimEngine sim;
    const vantrel::Computer computer;
    std::filesystem::path url;
    {
      vantrel::PullWriter writer(folder.path(), channels, std::chrono::system_clock::now(), true, 0);
      for (int i = 0; i < 90'000; ++i) {
        const double time = i * 0.04;
        vantrel::ChannelValues values = sim.values(time);
        computer.derive(values);
        values["oil_psi"] = 45 + 40 * std::sin(time * 0.7);
        values["oil_temp"] = 220 + 10 * std::sin(time * 0.01);
        writer.append(values, true, time);
      }
      url = writer.url();
    }
    return std::make_unique<vantrel::ReplaySource>(url, parameters);
  }();
  return source.get();
}

/// The scan when a replay opens, with the built-in rules.
void warningsOfAnHour(benchmark::State& state) {
  const vantrel::ReplaySource* source = anHourOfDriving();
  if (source == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    const auto warnings = source->warnings(vantrel::DangerRule::defaultRules(), 1.5);
    found = warnings.size();
    benchmark::DoNotOptimize(warnings);
  }
  state.counters["rows"] = static_cast<double>(source->rowCount());
  state.counters["warnings"] = static_cast<double>(found);
}
BENCHMARK(warningsOfAnHour)->Unit(benchmark::kMillisecond);

/// The scrub bar's trace of the whole hour, 300 buckets wide, as each redraw asks for it.
void sparklineOfAnHour(benchmark::State& state) {
  const vantrel::ReplaySource* source = anHourOfDriving();
  if (source == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  vantrel::ReplaySource playing = *source;
  for (auto _ : state) benchmark::DoNotOptimize(playing.sparkline(300, 0));
}
BENCHMARK(sparklineOfAnHour)->Unit(benchmark::kMillisecond);

}  // namespace

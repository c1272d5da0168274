// Opening a replay reads the whole pull before the first row plays, on the main thread: an hour-long
// pull must open in a blink and sit in memory at little more than its numbers.
#include <benchmark/benchmark.h>

#include "BenchFolder.h"
#include "SyntheticPull.h"
#include "platform/FileBytes.h"
#include "replay/ReplaySource.h"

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

}  // namespace

// The pull viewer loads a whole pull before it shows anything, and the LISTEN browser summarises
// every recording each time it lists them: both read files of tens of megabytes in one piece.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchFolder.h"
#include "SyntheticPull.h"
#include "platform/NumberText.h"
#include "replay/ListenLogRow.h"
#include "replay/PullFile.h"

namespace {

/// One hour at 25 rows a second by 60 columns. The memory counter is what the loaded pull holds
/// for its rows and values, per cell.
void loadAnHourLongPull(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  constexpr int rows = 90'000;
  constexpr int columns = 60;
  const auto path = folder.write("pull-20240612-184501.csv", vantrel::bench::pullText(rows, columns));
  double bytesPerCell = 0;
  for (auto _ : state) {
    const auto pull = vantrel::PullFile::load(path);
    if (!pull || pull->time.size() != rows || pull->columns.size() != columns) {
      state.SkipWithError("the pull did not load whole");
      return;
    }
    std::size_t bytes = pull->time.capacity() * sizeof(double);
    for (const auto& column : pull->data) bytes += column.capacity() * sizeof(double);
    bytesPerCell = static_cast<double>(bytes) / (rows * columns);
    benchmark::DoNotOptimize(pull);
  }
  state.counters["bytes_per_cell"] = bytesPerCell;
}
BENCHMARK(loadAnHourLongPull)->Unit(benchmark::kMillisecond);

/// A hostile pull of 5.5 MB: 200,000 column titles, then 200,000 rows of two fields. Target: opened
/// or refused within 2 s. The memory counter is what the loaded pull holds for its values.
void loadAWideHeaderOverShortRows(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  constexpr int count = 200'000;
  std::string text = "Time";
  for (int k = 0; k < count; ++k) text += ",Channel " + std::to_string(k);
  text += "\n";
  for (int row = 0; row < count; ++row) text += std::to_string(row) + "," + std::to_string(row) + "\n";
  const auto path = folder.write("pull-20240612-184501.csv", text);
  double valueBytes = 0;
  for (auto _ : state) {
    const auto pull = vantrel::PullFile::load(path);
    if (!pull || pull->time.size() != count) {
      state.SkipWithError("the pull did not load whole");
      return;
    }
    valueBytes = 0;
    for (const auto& column : pull->data) valueBytes += static_cast<double>(column.capacity() * sizeof(double));
    benchmark::DoNotOptimize(pull);
  }
  state.counters["value_bytes"] = valueBytes;
}
BENCHMARK(loadAWideHeaderOverShortRows)->Unit(benchmark::kMillisecond);

/// A LISTEN recording of 60,000 rows: 20 minutes at 50 Hz.
void summariseAListenRecording(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string text = "Time (s),RPM,Wideband AFR,AFR valid,Speed (mph)\n";
  for (int i = 0; i < 60'000; ++i) {
    text += vantrel::NumberText::fixed(i * 0.02, 2) + "," + std::to_string(800 + i % 6000) + "," +
            vantrel::NumberText::fixed(11 + (i % 40) * 0.1, 2) + "," + (i % 50 == 0 ? "0" : "1") + ",42.5\n";
  }
  const auto csv = folder.write("listen-20240612-184501.csv", text);
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::ListenLogRow::fromCSV(csv));
}
BENCHMARK(summariseAListenRecording)->Unit(benchmark::kMillisecond);

}  // namespace

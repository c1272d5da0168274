// Reading pulls back is line splitting and CSV splitting over files of tens of megabytes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/LogText.h"

namespace {

// The quoted title holds a comma and every row quotes its fourth field, so splitCSV meets quotes
// on each line; header and rows alike come to five fields.
std::string pullText(int rows) {
  std::string text = "Time (sec),Engine Speed (rpm),Boost (psi),\"AFR, wideband\",SSM2 reply OK\r\n";
  for (int i = 0; i < rows; ++i) {
    text += std::to_string(i * 0.04) + "," + std::to_string(3000 + i % 4000) + ",12.4,\"11.8\",1\r\n";
  }
  return text;
}

void splitLinesOfAPull(benchmark::State& state) {
  const std::string text = pullText(10000);
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::splitLines(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(splitLinesOfAPull);

void splitCSVLines(benchmark::State& state) {
  const std::string text = pullText(1000);
  // Splitting into lines happens once, before the timed loop, so the time measured is the CSV
  // splitting alone; the byte count is still that of the whole text.
  const auto lines = vantrel::splitLines(text);
  for (auto _ : state) {
    for (const auto line : lines) benchmark::DoNotOptimize(vantrel::LogText::splitCSV(line));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(splitCSVLines);

}  // namespace

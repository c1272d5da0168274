// Each start walks the whole data folder for the leftovers of saves cut short: with years of pulls
// it must still be a matter of milliseconds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "platform/AtomicFile.h"

namespace {

/// 5,000 pulls with their notes and tuner copies (15,000 files in three folders, plus profiles),
/// and one leftover in the deepest folder, made again before every walk.
void findInterruptedSavesAmongFiveThousandPulls(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::filesystem::create_directories(folder.path() / "pulls" / "for-tuner");
  std::filesystem::create_directories(folder.path() / "definitions" / "profiles");
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "pulls/pull-20240612-" + std::to_string(100000 + i);
    folder.write(name + ".csv", "Time (sec)\n");
    folder.write(name + ".note.txt", "note\r\n");
    folder.write("pulls/for-tuner/pull-20240612-" + std::to_string(100000 + i) + "-accessport.csv", "x");
  }
  for (int i = 0; i < 50; ++i) folder.write("definitions/profiles/cal-" + std::to_string(i) + ".json", "{}");
  const std::string leftover = "definitions/profiles/.cal-0.json.vantrel-save-a1B2c3";
  for (auto _ : state) {
    state.PauseTiming();
    folder.write(leftover, "half");
    state.ResumeTiming();
    const auto removed = vantrel::removeInterruptedSaves(folder.path());
    if (removed.size() != 1) {
      state.SkipWithError("the leftover was not found");
      return;
    }
  }
}
BENCHMARK(findInterruptedSavesAmongFiveThousandPulls)->Unit(benchmark::kMillisecond);

}  // namespace

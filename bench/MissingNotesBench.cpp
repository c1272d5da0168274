// Each start looks for the program's pulls that lack a note: with years of pulls, all noted but a
// few, it must still be a matter of milliseconds, as only a pull without a note is read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "engine/MissingNotes.h"
#include "engine/PullNote.h"

namespace {

namespace fs = std::filesystem;

/// 5,000 pulls with their notes and 20 Accessport datalogs in `folder`.
void fillWithNotedPulls(const vantrel::bench::BenchFolder& folder, const std::string& header) {
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "pull-20240612-" + std::to_string(100000 + i);
    folder.write(name + ".csv", header + "0.000,850,14.70,1,1\n");
    folder.write(name + ".note.txt", "note\r\n");
  }
  for (int i = 0; i < 20; ++i) folder.write("datalog" + std::to_string(i) + ".csv", "Time (sec),RPM (RPM)\n0.00,850\n");
}

const std::string header = "Time (sec),Engine Speed (rpm),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n";

/// Every start: 5,000 pulls, all noted, and nothing to do.
void lookAmongFiveThousandNotedPulls(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fillWithNotedPulls(folder, header);
  for (auto _ : state) {
    if (!vantrel::MissingNotes::make(folder.path()).empty()) {
      state.SkipWithError("a noted pull was noted again");
      return;
    }
  }
}
BENCHMARK(lookAmongFiveThousandNotedPulls)->Unit(benchmark::kMillisecond);

/// A start after kills: among them 5 pulls of 3,000 rows (two minutes at 25 rows a second) whose
/// notes are taken away again before every look; each note made is synced to the disk.
void noteFiveAmongFiveThousandPulls(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fillWithNotedPulls(folder, header);
  std::string rows = header;
  for (int row = 0; row < 3000; ++row) rows += std::to_string(row * 0.04) + ",3000,14.70,1,1\n";
  std::vector<fs::path> unnoted;
  for (int i = 0; i < 5; ++i) unnoted.push_back(folder.write("sim-20240613-10000" + std::to_string(i) + ".csv", rows));
  for (auto _ : state) {
    state.PauseTiming();
    for (const fs::path& pull : unnoted) fs::remove(vantrel::PullNote::noteFile(pull));
    state.ResumeTiming();
    if (vantrel::MissingNotes::make(folder.path()).size() != unnoted.size()) {
      state.SkipWithError("a pull was not noted");
      return;
    }
  }
}
BENCHMARK(noteFiveAmongFiveThousandPulls)->Unit(benchmark::kMillisecond);

}  // namespace

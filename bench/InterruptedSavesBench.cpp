// Each start walks the whole data folder, and where its links lead, for the leftovers of saves cut
// short: with years of pulls it must still be a matter of milliseconds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "platform/InterruptedSaves.h"

namespace {

namespace fs = std::filesystem;

/// 5,000 pulls with their notes and tuner copies (15,000 files in three folders, plus profiles),
/// and one leftover in the deepest folder, made again before every walk. With `linked` the pulls
/// lie on "another disk" that the data folder's "pulls" links to, and settings.txt is a link into a
/// folder of 200 dotfiles, where its save's leftover is made again too.
void walk(benchmark::State& state, bool linked) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string pulls = linked ? "other-disk/pulls" : "data/pulls";
  fs::create_directories(folder.path() / pulls / "for-tuner");
  fs::create_directories(folder.path() / "data" / "definitions" / "profiles");
  fs::create_directories(folder.path() / "dotfiles");
  for (int i = 0; i < 5000; ++i) {
    const std::string name = pulls + "/pull-20240612-" + std::to_string(100000 + i);
    folder.write(name + ".csv", "Time (sec)\n");
    folder.write(name + ".note.txt", "note\r\n");
    folder.write(pulls + "/for-tuner/pull-20240612-" + std::to_string(100000 + i) + "-accessport.csv", "x");
  }
  for (int i = 0; i < 50; ++i) folder.write("data/definitions/profiles/cal-" + std::to_string(i) + ".json", "{}");
  for (int i = 0; i < 200; ++i) folder.write("dotfiles/.rc-" + std::to_string(i), "x");
  std::size_t leftovers = 1;
  if (linked) {
    fs::create_directory_symlink(folder.path() / pulls, folder.path() / "data" / "pulls");
    folder.write("dotfiles/vantrel-settings.txt", "simulate=yes\n");
    fs::create_symlink(folder.path() / "dotfiles" / "vantrel-settings.txt", folder.path() / "data" / "settings.txt");
    leftovers = 2;
  }
  for (auto _ : state) {
    state.PauseTiming();
    folder.write("data/definitions/profiles/.cal-0.json.vantrel-save-a1B2c3", "half");
    if (linked) folder.write("dotfiles/.vantrel-settings.txt.vantrel-save-a1B2c3", "half");
    state.ResumeTiming();
    const auto removed = vantrel::removeInterruptedSaves(folder.path() / "data");
    if (removed.size() != leftovers) {
      state.SkipWithError("a leftover was not found");
      return;
    }
  }
}

void findInterruptedSavesAmongFiveThousandPulls(benchmark::State& state) { walk(state, false); }
BENCHMARK(findInterruptedSavesAmongFiveThousandPulls)->Unit(benchmark::kMillisecond);

void findInterruptedSavesAmongFiveThousandPullsOnALinkedDisk(benchmark::State& state) { walk(state, true); }
BENCHMARK(findInterruptedSavesAmongFiveThousandPullsOnALinkedDisk)->Unit(benchmark::kMillisecond);

}  // namespace

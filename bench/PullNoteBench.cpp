// The note beside a pull is fed every row on the logger thread, 25 a second, while its first write
// searches the pulls folder for an Accessport datalog on the note's own queue. Feeding a row must
// never wait for that search or for the file: the target is under 20 µs a row with 1,000 files in
// the folder, measured while the search runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "engine/PullNote.h"

namespace {

/// A pulls folder of 1,000 logs: pulls by name, and datalogs without an information title, whose
/// first lines the search reads; the one Accessport datalog is the oldest, so every file is looked at.
void fillPullsFolder(const vantrel::bench::BenchFolder& folder) {
  const std::string header = "Time (sec),Boost (psi),RPM (RPM),Feedback Knock (deg)\n0.000,1.2,3400,0\n";
  for (int i = 0; i < 600; ++i) folder.write("pull-20240612-18" + std::to_string(1000 + i) + ".csv", header);
  for (int i = 0; i < 399; ++i) folder.write("datalog" + std::to_string(i) + ".csv", header);
  const auto old = folder.write("datalog-oldest.csv", "Time (sec),RPM (RPM),\"AP Info:[AP3][Reflash: Stage2.ptm]\"\n");
  std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 3650));
}

/// One sample of a wide session: 60 channels, the summary's own among them.
vantrel::ChannelValues wideSample() {
  vantrel::ChannelValues values;
  for (int i = 0; i < 50; ++i) values["p" + std::to_string(i)] = 1000.0 / (i + 3);
  for (const char* key : {"rpm", "boost_ext", "boost", "coolant", "oil_temp", "dam_ext", "fbk", "accel_pos", "afr", "da"}) {
    values[key] = 12.5;
  }
  return values;
}

/// The pulls folder and the pull whose notes are made in it.
struct PullsFolder {
  vantrel::bench::BenchFolder folder;
  std::filesystem::path csv = folder.path() / "pull-20240612-190000.csv";
  vantrel::PullNote::Context context;

  explicit PullsFolder(benchmark::State& state) {
    if (folder.valid()) fillPullsFolder(folder);
    else state.SkipWithError("no temporary folder");
  }
  std::unique_ptr<vantrel::PullNote> note() const {
    return std::make_unique<vantrel::PullNote>(csv, std::chrono::system_clock::now(), context, nullptr, nullptr,
                                               nullptr);
  }
};

void pullNoteAdd(benchmark::State& state) {
  const PullsFolder pulls(state);
  if (!pulls.folder.valid()) return;
  const vantrel::ChannelValues values = wideSample();
  constexpr int rowsPerNote = 250;  // ten seconds of rows: the first write is still searching
  std::unique_ptr<vantrel::PullNote> note;
  int rows = rowsPerNote;
  double time = 0;
  for (auto _ : state) {
    if (rows == rowsPerNote) {
      state.PauseTiming();
      note.reset();
      note = pulls.note();
      rows = 0;
      state.ResumeTiming();
    }
    note->add(values, true, time);
    time += 0.04;
    ++rows;
  }
  note.reset();  // the loop's timing has ended
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pullNoteAdd)->UseRealTime();

/// The first write on its own: the search of 1,000 files and the note's file, off the logger thread.
void pullNoteFirstWrite(benchmark::State& state) {
  const PullsFolder pulls(state);
  if (!pulls.folder.valid()) return;
  for (auto _ : state) pulls.note();  // dropping the note waits for its first write
}
BENCHMARK(pullNoteFirstWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

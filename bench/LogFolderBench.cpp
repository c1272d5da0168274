// The logs view lists the pulls folder each time it opens, and every saved pull gets its copy for
// the tuner on a background queue: neither may grow with the length of the logs it passes over.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "BenchFolder.h"
#include "platform/NumberText.h"
#include "replay/AccessportExport.h"
#include "replay/LogSet.h"
#include "replay/LogSummary.h"
#include "settings/ParamSet.h"

namespace {

/// The bytes this process has read through system calls so far ("rchar" of /proc/self/io).
std::optional<double> bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

/// 500 logs of 256 KiB each: 250 named as pulls, which need not be opened, and 250 renamed
/// datalogs, which are known by their first line alone. The counter is what the listing read per
/// renamed log; the first-line reader stops at 16384 bytes.
void listFiveHundredLogs(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string body = "Time (sec),RPM (rpm)\n" + std::string(256 * 1024, '7') + "\n";
  for (int i = 0; i < 250; ++i) {
    folder.write("pull-20240612-" + std::to_string(100000 + i) + ".csv", body);
    folder.write("datalog" + std::to_string(i) + ".csv", body);
  }
  double readPerRenamedLog = 0;
  for (auto _ : state) {
    const auto before = bytesReadSoFar();
    const auto files = vantrel::LogSummary::logFiles(folder.path());
    const auto after = bytesReadSoFar();
    if (files.size() != 500) {
      state.SkipWithError("not every log was listed");
      return;
    }
    if (before && after) readPerRenamedLog = (*after - *before) / 250;
    benchmark::DoNotOptimize(files);
  }
  state.counters["bytes_read_per_renamed_log"] = readPerRenamedLog;
}
BENCHMARK(listFiveHundredLogs)->Unit(benchmark::kMillisecond);

/// One hour at 25 rows a second of every channel the extended parameter list logs, the wideband
/// included: the pull that each saved session's copy for the tuner starts from.
std::string hourLongPull(const std::vector<vantrel::ParamDef>& parameters) {
  const auto catalog = vantrel::LogSet::catalog(parameters);
  std::ostringstream text;
  text << "Time (sec)";
  for (const auto& row : catalog) text << ',' << row.label;
  text << ",SSM2 reply OK\n";
  for (int i = 0; i < 90'000; ++i) {
    text << vantrel::NumberText::fixed(i * 0.04, 3);
    for (std::size_t k = 0; k < catalog.size(); ++k) {
      text << ',';
      if ((i + k) % 10 != 0) text << vantrel::NumberText::general(10.0 + k + (i % 997) * 0.37, 6);
    }
    text << (i % 500 == 0 ? ",0\n" : ",1\n");
  }
  return text.str();
}

void exportAnHourLongPull(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const auto parameters = vantrel::ParamSet::all(true, {});
  const auto pull = folder.write("pull-20240612-184501.csv", hourLongPull(parameters));
  for (auto _ : state) {
    const auto made = vantrel::AccessportExport::export_(pull, std::nullopt, std::nullopt, parameters);
    if (made.rows + made.leftOut != 90'000) {
      state.SkipWithError("the copy lost rows");
      return;
    }
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(exportAnHourLongPull)->Unit(benchmark::kMillisecond);

}  // namespace

// A pull gets one row per poll cycle, 25 a second, written on the logger thread between two ECU
// reads: formatting and writing a wide row must take a tiny share of the 40 ms cycle. The target
// is 50,000 rows a second of 60 columns, two thousand times the need.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PullWriter.h"
#include "gps/GpsKeys.h"

namespace {

/// 60 columns: 49 ECU channels, the wideband with its lambda and the nine GPS columns.
struct WideSession {
  std::vector<vantrel::Channel> channels;
  std::vector<std::string> keys;
  vantrel::ChannelValues values;

  WideSession() {
    for (int i = 0; i < 49; ++i) {
      const std::string number = std::to_string(i);
      const std::string key = "p" + number;
      channels.emplace_back(key, "Parameter " + number, "units", 2, 0, 100);
      keys.push_back(key);
      values[key] = 1000.0 / (i + 3) + i;  // fractions, as a converted ECU value has
    }
    keys.emplace_back("afr");
    values["afr"] = 12.34;
    keys.emplace_back("lambda");
    values["lambda"] = 0.84;
    for (const auto& column : vantrel::GpsKeys::columns()) {
      keys.emplace_back(column.key);
      values[std::string(column.key)] = 51.4778 + column.decimals;
    }
  }
};

void pullWriterRows(benchmark::State& state) {
  char folderName[] = "/tmp/vantrel-bench-XXXXXX";
  if (::mkdtemp(folderName) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder(folderName);
  {
    const WideSession session;
    vantrel::PullWriter pull(session.keys, session.channels, folder, std::chrono::system_clock::now(), false, 0);
    if (pull.keys().size() + 2 != 62) state.SkipWithError("not 60 columns");  // time and reply flag aside
    double time = 0;
    for (auto _ : state) {
      pull.append(session.values, true, time);
      time += 0.04;
    }
    if (pull.writeError()) state.SkipWithError(pull.writeError()->what());
    state.SetItemsProcessed(state.iterations());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(pullWriterRows);

}  // namespace

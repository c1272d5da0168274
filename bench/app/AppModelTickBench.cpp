// The display tick runs about 15 times a second on the main thread. During a replay at speed 16 it
// folds some 26 rows per tick through the run time, gauge lag, danger rules and performance timer;
// that must stay far below the 66 ms between ticks (the target is 0.5 ms).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "definitions/Atlas.h"
#include "engine/PullWriter.h"
#include "gps/GpsKeys.h"
#include "model/AppModel.h"
#include "platform/NumberText.h"
#include "replay/ReplaySource.h"
#include "settings/AuxGauge.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"

namespace {

using vantrel::AppModel;
using vantrel::ReplaySource;

/// The parameters a replay reads a pull with: the ECU's and the atlas's.
std::vector<vantrel::ParamDef> replayParameters() {
  std::vector<vantrel::ParamDef> params = vantrel::ParamSet::all(true, {});
  for (vantrel::ParamDef& param : vantrel::Atlas::parameterList()) params.push_back(std::move(param));
  return params;
}

/// `rows` rows at 25 a second of every column a pull of a session with the oil gauge, a GPS and the
/// atlas's channels can have, titled as the engine titles them: engine speed, road speed and
/// throttle among them. Returns the text and the number of value columns.
std::pair<std::string, std::size_t> fullPull(int rows) {
  const std::vector<vantrel::Channel> channels = vantrel::Channels::all(replayParameters(), vantrel::AuxGauge::builtIn());
  std::vector<std::string> keys;
  for (const vantrel::Channel& channel : channels) keys.push_back(channel.key);
  keys.push_back("lambda");
  for (const vantrel::GpsKeys::Column& column : vantrel::GpsKeys::columns()) keys.emplace_back(column.key);
  const std::vector<std::string> titles = vantrel::PullWriter::header(keys, channels);
  std::string text;
  for (const std::string& title : titles) text += (text.empty() ? "" : ",") + title;
  text += "\n";
  for (int i = 0; i < rows; ++i) {
    text += vantrel::NumberText::fixed(i * 0.04, 2);
    for (std::size_t k = 1; k < titles.size(); ++k) {
      text += ',' + vantrel::NumberText::general(1.0 + 3.0 * k + (i % 400) * 0.25, 6);
    }
    text += "\n";
  }
  return {text, titles.size() - 1};
}

void tickThroughAReplayAtSpeed16(benchmark::State& state) {
  vantrel::bench::ensureApplication();
  const vantrel::bench::BenchFolder home;
  if (!home.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("HOME", home.path().c_str(), 1);
  const auto [text, columns] = fullPull(25'000);
  const auto pull = home.write("pull-20240612-184501.csv", text);

  vantrel::test::FakeAppServices fakes;
  AppModel model(fakes.services());
  AppModel::State& modelState = vantrel::test::AppModelProbe::state(model);
  modelState.replay = std::make_shared<ReplaySource>(pull, replayParameters());
  modelState.replayRules = vantrel::DangerRule::defaultRules();
  if (modelState.replay->keys().size() != columns) {
    state.SkipWithError("the pull's columns are not all channels");
    return;
  }

  for (auto _ : state) {
    ReplaySource& replay = *modelState.replay;
    if (!replay.playing) {
      state.PauseTiming();
      replay.seek(0);
      replay.rowsCrossed();
      replay.playing = true;
      state.ResumeTiming();
    }
    replay.speed = 16;
    model.onTick();
    benchmark::DoNotOptimize(modelState.sample);
  }
  state.counters["values_per_row"] = modelState.sample ? static_cast<double>(modelState.sample->values.size()) : 0;
}
BENCHMARK(tickThroughAReplayAtSpeed16)->Unit(benchmark::kMicrosecond);

}  // namespace

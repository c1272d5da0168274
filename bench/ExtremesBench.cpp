// Every sample of a live session (on the logger thread, under the engine lock) and every replayed
// row (on the main thread) goes through the gauge-lag window and the min/max and danger update.
#include <benchmark/benchmark.h>

#include <string>

#include "danger/DangerRule.h"
#include "danger/GaugeLag.h"
#include "engine/Extremes.h"

namespace {

/// A full sample: every key the built-in rules watch, in safe ranges, and the rest of a session's
/// 60 channels.
vantrel::ChannelValues sixtyValues() {
  vantrel::ChannelValues values = {
      {"af_corr1", 1.5},   {"af_learn1", -2.3}, {"af_ratio1", 11.4}, {"afr", 11.6},   {"boost", 14.2},
      {"boost_ext", 19.8}, {"coolant", 195},    {"dam_ext", 1},      {"fbk", 0},      {"fkl_ext", 0},
      {"fuel_psi", 58},    {"inj_duty", 78},    {"intake_temp", 96}, {"oil_psi", 62}, {"oil_temp", 221},
      {"rpm", 5800},       {"run_s", 240},      {"tps", 99.6},
  };
  for (int i = 0; values.size() < 60; ++i) values.emplace("channel_" + std::to_string(i), 100 + i);
  return values;
}

/// The samples of a pull: the same keys every time, the values moving.
void extremesUpdate(benchmark::State& state) {
  const auto& rules = vantrel::DangerRule::defaultRules();
  vantrel::ChannelValues values = sixtyValues();
  const vantrel::GaugeLag lag({"oil_psi", "oil_temp"});
  vantrel::Extremes extremes;
  double step = 0;
  for (auto _ : state) {
    step = step > 50 ? 0 : step + 1;
    values["rpm"] = 5000 + step * 10;
    values["boost"] = 10 + step / 10;
    extremes.update(values, rules, &lag);
    benchmark::DoNotOptimize(extremes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(extremesUpdate);

/// The same with rules firing now and then and the oil gauge's window filled, as in a hard pull.
void extremesUpdateInDanger(benchmark::State& state) {
  const auto& rules = vantrel::DangerRule::defaultRules();
  vantrel::ChannelValues values = sixtyValues();
  vantrel::GaugeLag lag({"oil_psi", "oil_temp"});
  vantrel::Extremes extremes;
  double time = 0;
  int cycle = 0;
  for (auto _ : state) {
    cycle = (cycle + 1) % 50;
    values["fbk"] = cycle < 10 ? -1.4 : 0;
    values["afr"] = cycle < 25 ? 12.8 : 11.6;
    values["oil_psi"] = cycle < 40 ? 10 : 62;
    lag.add(values, time += 0.04);
    extremes.update(values, rules, &lag);
    benchmark::DoNotOptimize(extremes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(extremesUpdateInDanger);

/// The window alone, fed a 60-value sample every 0.04 s.
void gaugeLagAdd(benchmark::State& state) {
  const vantrel::ChannelValues values = sixtyValues();
  vantrel::GaugeLag lag({"oil_psi", "oil_temp"});
  double time = 0;
  for (auto _ : state) {
    lag.add(values, time += 0.04);
    benchmark::DoNotOptimize(lag);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(gaugeLagAdd);

}  // namespace

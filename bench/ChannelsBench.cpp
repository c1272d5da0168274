// Work done for every sample on the logger thread (the computed channels, the engine run time)
// and for every value of every pull row (its file text), 25 times a second.
#include <benchmark/benchmark.h>

#include <string>

#include "link/Computer.h"
#include "meters/EngineRunTime.h"
#include "settings/Channels.h"

namespace {

vantrel::ChannelValues typicalSample() {
  return {{"af_corr1", 1.5}, {"af_learn1", -2.3}, {"baro", 14.6},   {"boost", 12.1},  {"coolant", 190},
          {"inj_pw", 11.2},  {"intake_temp", 95}, {"maf", 150.25},  {"map", 26.7},    {"rpm", 6000},
          {"speed", 74},     {"tps", 99.6},       {"ign_timing", 14}, {"fbk", -1.4},  {"dam_ext", 1}};
}

// Each poll derives into a fresh sample, so the copy of one is part of the figure (it costs about
// a third of it).
void deriveComputedChannels(benchmark::State& state) {
  const vantrel::Computer computer;
  const vantrel::ChannelValues sample = typicalSample();
  for (auto _ : state) {
    vantrel::ChannelValues values = sample;
    computer.derive(values);
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(deriveComputedChannels);

void engineRunTime(benchmark::State& state) {
  vantrel::EngineRunTime runTime;
  const vantrel::ChannelValues sample = typicalSample();
  double now = 0;
  for (auto _ : state) {
    vantrel::ChannelValues values = sample;  // each poll adds run_s to a fresh sample
    benchmark::DoNotOptimize(runTime.addTo(values, now += 0.04));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(engineRunTime);

void csvTextOfAValue(benchmark::State& state) {
  double value = 1234.56789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(vantrel::Channels::csvText(value));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(csvTextOfAValue);

void displayTextOfAValue(benchmark::State& state) {
  double value = 12.345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(vantrel::Channels::text(value, "boost"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(displayTextOfAValue);

void gaugeRangeOfAKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::Channels::gaugeRange("sidrive"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(gaugeRangeOfAKey);

}  // namespace

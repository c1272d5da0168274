// Conversions run for every polled parameter and computed channel on every poll cycle: an
// expression is parsed once and evaluated many times.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "settings/Expr.h"

namespace {

void evaluateConversion(benchmark::State& state) {
  const vantrel::Expr expr("32+9*(x-40)/5");
  double x = 90;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(expr.evaluate(x));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(evaluateConversion);

void evaluateComputedChannel(benchmark::State& state) {
  const vantrel::Expr expr("(maf*60)/rpm");
  const std::map<std::string, double> sample = {{"af_corr1", 1}, {"baro", 14.6}, {"boost", 12.1}, {"coolant", 190},
                                                {"maf", 150},     {"map", 26.7},  {"rpm", 6000},   {"speed", 80}};
  for (auto _ : state) benchmark::DoNotOptimize(expr.evaluate(sample));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(evaluateComputedChannel);

void parseConversion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::Expr("32+9*(x-40)/5"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parseConversion);

}  // namespace

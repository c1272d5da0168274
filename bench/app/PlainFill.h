#pragma once

#include <algorithm>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "platform/ThreadCpuTime.h"

namespace vantrel::bench {

/// The yardstick a painting figure is read against on any machine: the main thread's processor
/// time for one plain fill of `area`, painted in one colour through QPainter into an image of that
/// size, as a screen's backing store would be. Taken as the mean of at least `rounds` fills.
inline double plainFillSeconds(QSize area, int rounds) {
  QImage canvas(area, QImage::Format_ARGB32_Premultiplied);
  const QColor colour(0x10, 0x14, 0x1c);
  rounds = std::max(rounds, 20);
  const double start = threadCpuTime();
  for (int i = 0; i < rounds; ++i) {
    QPainter painter(&canvas);
    painter.fillRect(canvas.rect(), colour);
  }
  benchmark::DoNotOptimize(canvas.constBits());
  return (threadCpuTime() - start) / rounds;
}

/// Runs `work` once per iteration and reports, beside the benchmark's own times, "mainCpu": the
/// main thread's processor time per iteration; "plainFill": one plain fill of `area` measured in
/// the same run; and "fills": how many plain fills the iteration costs.
template <class Work>
void measureAgainstPlainFill(benchmark::State& state, QSize area, Work work) {
  const double start = threadCpuTime();
  for (auto _ : state) work();
  const double perIteration = (threadCpuTime() - start) / std::max<double>(static_cast<double>(state.iterations()), 1);
  const double fill = plainFillSeconds(area, static_cast<int>(state.iterations()));
  state.counters["mainCpu"] = perIteration;
  state.counters["plainFill"] = fill;
  state.counters["fills"] = fill > 0 ? perIteration / fill : 0;
}

}  // namespace vantrel::bench

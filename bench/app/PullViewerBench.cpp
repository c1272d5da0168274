// The pull viewer shows an hour-long pull (90,000 rows at 25 a second): its chart must paint at
// 1600 x 300 in under 100 ms, its grid appear in under 50 ms and scroll at under 16 ms a frame; a
// chart over an absurd span still paints in under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include "app/BenchApplication.h"
#include "replay/PullFile.h"
#include "views/logs/DataGrid.h"
#include "views/logs/TraceChart.h"

namespace vantrel {
namespace {

constexpr std::size_t hourOfRows = 90'000;

/// An hour of a pull as the viewer holds it: engine speed, boost, AFR and knock that move like a
/// day at the track (pulls through the gears, idle between them), and a few more channels.
std::shared_ptr<const PullFile> hourLongPull() {
  PullFile pull;
  pull.columns = {"RPM (rpm)", "Boost (psi)", "AF Sensor #1 Ratio (AFR)", "Feedback Knock (degrees)",
                  "Throttle (%)", "Coolant Temp (F)"};
  pull.data.resize(pull.columns.size());
  for (std::size_t i = 0; i < hourOfRows; ++i) {
    const double t = static_cast<double>(i) * 0.04;
    const double phase = std::fmod(t, 40.0) / 40.0;
    pull.time.push_back(t);
    pull.data[0].push_back(900 + 6500 * phase + 40 * std::sin(t * 7));
    pull.data[1].push_back(-12 + 32 * phase + std::sin(t * 3));
    pull.data[2].push_back(14.7 - 3.5 * phase + 0.2 * std::sin(t * 11));
    pull.data[3].push_back(i % 211 == 0 ? -1.4 : 0.0);
    pull.data[4].push_back(100 * phase);
    pull.data[5].push_back(190 + std::sin(t / 60));
  }
  for (const std::vector<double>& column : pull.data) {
    const auto [low, high] = std::minmax_element(column.begin(), column.end());
    pull.extremes.push_back(PullFile::Range{*low, *high});
  }
  return std::make_shared<const PullFile>(std::move(pull));
}

const std::shared_ptr<const PullFile>& sharedPull() {
  static const std::shared_ptr<const PullFile> pull = hourLongPull();
  return pull;
}

void paintTheChartOfAnHour(benchmark::State& state) {
  bench::ensureApplication();
  const PullFile& pull = *sharedPull();
  QImage canvas(1600, 300, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    TraceChart::draw(painter, canvas.size(), pull);
  }
}
BENCHMARK(paintTheChartOfAnHour)->Unit(benchmark::kMillisecond);

/// Two rows a million million seconds apart: the time grid keeps to 1,000 ticks (under 100 ms).
void paintTheChartOfAHugeSpan(benchmark::State& state) {
  bench::ensureApplication();
  PullFile pull;
  pull.columns = {"RPM (rpm)"};
  pull.time = {0, 1e12};
  pull.data = {{3000, 6000}};
  pull.extremes = {PullFile::Range{3000, 6000}};
  QImage canvas(1600, 300, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    TraceChart::draw(painter, canvas.size(), pull);
  }
}
BENCHMARK(paintTheChartOfAHugeSpan)->Unit(benchmark::kMillisecond);

/// The grid made and drawn for the first time, as the viewer shows it when the load comes back.
void showTheGridOfAnHour(benchmark::State& state) {
  bench::ensureApplication();
  QImage canvas(1600, 400, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    DataGrid grid(sharedPull());
    grid.resize(canvas.size());
    grid.render(&canvas);
  }
}
BENCHMARK(showTheGridOfAnHour)->Unit(benchmark::kMillisecond);

/// One frame of scrolling: the lines move by three rows and the grid is drawn again.
void scrollTheGridOfAnHour(benchmark::State& state) {
  bench::ensureApplication();
  QImage canvas(1600, 400, QImage::Format_ARGB32_Premultiplied);
  DataGrid grid(sharedPull());
  grid.resize(canvas.size());
  grid.render(&canvas);
  QScrollBar& bar = *grid.table().verticalScrollBar();
  int value = 0;
  for (auto _ : state) {
    value = value + 78 > bar.maximum() ? 0 : value + 78;
    bar.setValue(value);
    grid.render(&canvas);
  }
}
BENCHMARK(scrollTheGridOfAnHour)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

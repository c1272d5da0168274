// The list of recorded pulls reads every pull in the folder to summarise it. With 500 one-minute
// pulls the main thread must never stall for more than 20 ms (the display tick keeps running), and
// every row must be listed within 2 s of opening the list. The time of an iteration is the time to
// all rows. While the list fills, the main thread's event loop turns on its own, the list painted
// offscreen as the window would be; "longest_turn_cpu_ms" is the main thread's own work in its
// longest turn, "longest_turn_ms" the same turn by the wall clock, which on a busy machine also
// holds the time the thread waited for a processor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <time.h>

#include <QCoreApplication>

#include "app/BenchApplication.h"
#include "app/BenchHome.h"
#include "model/AppModel.h"
#include "platform/NumberText.h"
#include "support/app/FakeAppServices.h"
#include "views/logs/LogsView.h"

namespace vantrel::bench {
namespace {

// The wall clock and the main thread's own processor time, in milliseconds.
struct Stopwatch {
  static double wall() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  static double cpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  }
  double wallStart = wall();
  double cpuStart = cpu();
};

// The longest turn of the main thread seen so far.
struct LongestTurn {
  double wall = 0;
  double cpu = 0;

  void add(const Stopwatch& turn) {
    wall = std::max(wall, Stopwatch::wall() - turn.wallStart);
    cpu = std::max(cpu, Stopwatch::cpu() - turn.cpuStart);
  }
};

// One minute at 25 rows a second: engine speed, boost, knock and the wideband, which the summary
// reads, among sixteen other channels.
std::string oneMinutePull(int seed) {
  std::string text = "Time (sec),RPM (rpm),Manifold Rel Pressure (psi),Feedback Knock (deg),AF Sensor #1 Ratio (AFR)";
  for (int k = 0; k < 16; ++k) text += ",Channel " + std::to_string(k) + " (unit)";
  text += "\n";
  for (int i = 0; i < 1500; ++i) {
    const double phase = (i + seed) % 750 / 750.0;
    text += NumberText::fixed(i * 0.04, 2);
    for (const double value : {2500 + 4500 * phase, -5 + 25 * phase, i % 300 == 7 ? -1.41 : 0.0, 14.7 - 3.5 * phase}) {
      text += ',';
      NumberText::appendFixed(text, value, 2);
    }
    for (int k = 0; k < 16; ++k) {
      text += ',';
      NumberText::appendFixed(text, 100.0 * k + (i % 97) * 0.37, 2);
    }
    text += '\n';
  }
  return text;
}

void listFiveHundredPulls(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  const BenchHome home;
  std::filesystem::create_directories(home.dataFolder() / "pulls");
  for (int i = 0; i < 500; ++i) {
    home.writeData("pulls/pull-20240612-" + std::to_string(100000 + i) + ".csv", oneMinutePull(i));
  }
  test::FakeAppServices fakes;
  AppModel model(fakes.services());
  LogsView list(model);
  list.resize(1280, 560);
  bool listed = false;
  QObject::connect(&list, &LogsView::listed, [&] { listed = true; });
  list.show();  // the first listing starts
  // Each turn takes the events pending when it begins; the last paints the rows.
  const auto waitForRows = [&](LongestTurn& longest) {
    while (!listed) {
      const Stopwatch turn;
      QCoreApplication::processEvents();
      longest.add(turn);
    }
    const Stopwatch paint;
    QCoreApplication::processEvents();
    longest.add(paint);
  };
  LongestTurn firstShowing;
  waitForRows(firstShowing);

  LongestTurn longest;
  for (auto _ : state) {
    listed = false;
    const Stopwatch start;
    list.reload();
    longest.add(start);
    waitForRows(longest);
  }
  if (list.logs().size() != 500) state.SkipWithError("not every pull was listed");
  state.counters["longest_turn_ms"] = longest.wall;
  state.counters["longest_turn_cpu_ms"] = longest.cpu;
}
BENCHMARK(listFiveHundredPulls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace vantrel::bench

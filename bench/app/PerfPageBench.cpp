// While the PERF page is shown, every display tick (15 a second) copies the performance timer's
// state and the page redraws from it: the tick's copy and a full repaint of the page, as the Log
// section gives it room at 1280 x 800, must stay under 4 ms. Here a run is being timed, so the
// speed and the status change on every tick, with every card holding a last run and a best.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QCoreApplication>
#include <QImage>

#include "app/BenchApplication.h"
#include "app/BenchHome.h"
#include "model/AppModel.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "views/perf/PerfPage.h"
#include "views/shell/LogRootView.h"

namespace vantrel::bench {
namespace {

constexpr QSize window{1280, 800};

void tickAndRedrawThePerfPage(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  const BenchHome home;
  home.writeData("perf.txt",
             "t60 = 4.91\nt100 = 11.20\nt60ft = 2.05\neighth = 8.70\ntrap8 = 86.4\nquarter = 13.12\n"
             "trap4 = 108.9\nr60130 = 9.85\nr40100 = 6.02\n");
  test::FakeAppServices fakes;
  AppModel model(fakes.services());
  test::AppModelProbe::state(model).page = 1;
  PerfMeter& meter = *model.state().perf;
  // One counted run to 112 mph and back to a stop, so every card holds a last run and a best.
  double t = 0;
  double mph = 0;
  const auto feed = [&](double throttle) {
    meter.feed("GPS", t, mph, throttle, 1200);
    t += 0.04;
  };
  feed(0);
  feed(0);
  for (; mph < 112; mph += 0.35) feed(95);
  for (; mph > 0; mph = std::max(mph - 8.0, 0.0)) feed(0);
  feed(0);
  LogRootView root(model);
  root.resize(window);
  root.show();
  model.onTick();
  QCoreApplication::processEvents();
  auto* page = qobject_cast<PerfPage*>(&root.content());
  if (!page) {
    state.SkipWithError("the PERF page is not shown");
    return;
  }
  QImage canvas(page->size(), QImage::Format_ARGB32_Premultiplied);
  mph = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mph = mph >= 110 ? 0 : mph + 0.5;  // a launch timed over and over
    feed(95);
    state.ResumeTiming();
    model.onTick();
    page->render(&canvas);
  }
  benchmark::DoNotOptimize(canvas.constBits());
  state.counters["cards"] = static_cast<double>(page->cards().size());
}
BENCHMARK(tickAndRedrawThePerfPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel::bench

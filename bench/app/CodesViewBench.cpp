// The trouble-code page is made again whenever a read comes back. With 40 codes (a car with a
// wiring fault sets many at once) the page must be rebuilt, laid out and painted in under 20 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include <QCoreApplication>
#include <QImage>

#include "app/BenchApplication.h"
#include "app/BenchHome.h"
#include "link/DTC.h"
#include "model/AppModel.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "views/codes/CodesView.h"

namespace vantrel::bench {
namespace {

constexpr QSize page{1280, 560};

// Forty codes in all three kinds, named ones from the manual's list and some it does not list.
DTC::Report fortyCodes() {
  const std::array<const char*, 10> codes = {"P0301", "P0302", "P0303", "P0304", "P0420",
                                             "P0171", "P0031", "P0128", "P1999", "P2999"};
  const std::array<const char*, 3> kinds = {"stored", "pending", "permanent"};
  DTC::Report report;
  report.status = {.read = true, .milOn = true, .count = 14, .monitorsIncomplete = {"Catalyst", "EVAP"}};
  for (int i = 0; i < 40; ++i) report.codes.push_back({codes[i % codes.size()], kinds[i / 14]});
  return report;
}

void layOutFortyCodes(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  const BenchHome home;
  test::FakeAppServices fakes;
  AppModel model(fakes.services());
  AppModel::State& s = test::AppModelProbe::state(model);
  s.codes = fortyCodes();
  CodesView view(model);
  view.resize(page);
  view.show();
  QCoreApplication::processEvents();
  QImage canvas(page, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    emit model.changed(AppModel::Aspect::codes);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.render(&canvas);
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(canvas.constBits());
}
BENCHMARK(layOutFortyCodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench

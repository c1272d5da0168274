// While the shift light is on the whole Log section blinks: every 0.133 s the red flash comes or
// goes and everything under it is painted again. At 1920 × 1080, with the MAIN board full of live
// values, such a repaint must stay under 8 ms ("fills" reads it as plain fills of the screen).
// Painted offscreen into an image, as the screen's backing store would be.
#include <benchmark/benchmark.h>

#include <memory>

#include <QImage>

#include "app/BenchApplication.h"
#include "app/BenchHome.h"
#include "app/PlainFill.h"
#include "model/AppModel.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "views/boards/MainBoard.h"
#include "views/shell/LogRootView.h"

namespace vantrel::bench {
namespace {

constexpr QSize screen{1920, 1080};

void repaintTheFlashingLogSection(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  const BenchHome home;
  test::FakeAppServices fakes;
  AppModel model(fakes.services());
  // Live, every board channel with a value, the engine speed past the shift point.
  AppModel::State& s = test::AppModelProbe::state(model);
  s.status.phase.kind = LoggerEngine::Phase::Kind::live;
  Sample sample{1.0, {}, true};
  double value = 1;
  for (const std::string& key : s.order) sample.values[key] = value++;
  sample.values["rpm"] = 7000;
  s.sample = sample;
  s.shiftRpm = 6500;
  s.flashOn = true;
  LogRootView root(model);
  root.resize(screen);
  root.show();
  emit model.changed(AppModel::Aspect::display | AppModel::Aspect::status);
  if (!root.flash().isVisible() || !root.showsBoard()) {
    state.SkipWithError("the flash is not on over the MAIN board");
    return;
  }
  QImage canvas(screen, QImage::Format_ARGB32_Premultiplied);
  measureAgainstPlainFill(state, screen, [&] { root.render(&canvas); });
  benchmark::DoNotOptimize(canvas.constBits());
  state.counters["tiles"] = static_cast<double>(root.board().tileCount());
}
BENCHMARK(repaintTheFlashingLogSection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench

// While a screen video is recorded, the LISTEN screen is drawn off screen for it 15 times a second
// on the main thread, between the ticks that keep the screen live: at 1920 x 1080 one frame must
// take under 10 ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "app/BenchApplication.h"
#include "model/ListenModel.h"
#include "model/ListenSnapshot.h"
#include "support/app/ManualExecutor.h"
#include "support/app/SettableClock.h"
#include "views/listen/ListenScreen.h"
#include "views/listen/ListenView.h"

namespace vantrel::bench {
namespace {

bool widgetApplication(benchmark::State& state) {
  ensureApplication();
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  state.SkipWithError("needs a widget application: run it on its own with --benchmark_filter");
  return false;
}

// The whole frame as LISTEN asks for it: the snapshot, the screen drawn into a new image.
void renderTheListenFrameFullHD(benchmark::State& state) {
  if (!widgetApplication(state)) return;
  test::SettableClock clock;
  test::ManualExecutor executor;
  ListenModel listen(clock, executor);
  listen.setScreenSize({1920, 1080});
  for (auto _ : state) {
    const ListenModel::Frame frame = ListenView::renderFrame(listen, nullptr);
    benchmark::DoNotOptimize(frame.bgra);
  }
}
BENCHMARK(renderTheListenFrameFullHD)->Unit(benchmark::kMillisecond);

// The busiest screen: every read-out with a value that changes each frame, a long status line and
// the recording line.
void paintTheBusyListenScreenFullHD(benchmark::State& state) {
  if (!widgetApplication(state)) return;
  ListenSnapshot s;
  s.afr = 14.7;
  s.lambda = 1.0;
  s.meter = "AEM X-Series: no data for 3 s";
  s.status = "Listening   |   engine speed 50 times a second   |   the adapter's stream lost sync 2 time(s)   |   "
             "the Openport at /dev/ttyACM0, receive-only raw CAN at 500 kbit/s";
  s.listening = true;
  QImage canvas(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  std::int64_t rpm = 800;
  for (auto _ : state) {
    s.rpm = rpm = rpm % 7000 + 37;
    s.recording = "RECORDING  listen-20260105-101500.csv   " + std::to_string(rpm) + " rows";
    QPainter painter(&canvas);
    ListenScreen::paint(painter, QSizeF(1920, 1080), s);
  }
  benchmark::DoNotOptimize(canvas.constBits());
}
BENCHMARK(paintTheBusyListenScreenFullHD)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench

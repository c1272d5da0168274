// The scrub track is drawn again on every display tick while a replay plays (15 times a second),
// so a repaint of a 1600-point track with 200 flags must stay far below a tick: the target is 2 ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "platform/NumberText.h"
#include "replay/ReplaySource.h"
#include "replay/ReplayTimeline.h"
#include "settings/ParamSet.h"
#include "views/replay/ScrubBar.h"

namespace vantrel {
namespace {

/// Twenty minutes at 25 rows a second with engine speed and knock.
std::string twentyMinutes() {
  std::string text = "Time (sec),RPM (rpm),Feedback Knock (deg)\n";
  for (int row = 0; row < 20 * 60 * 25; ++row) {
    text += NumberText::fixed(row * 0.04, 2) + "," + NumberText::general(2000 + (row % 2500) * 2.4, 6) + ",0\n";
  }
  return text;
}

/// 200 flags spread over the pull in three kinds.
std::vector<ReplaySource::Warning> twoHundredFlags(double duration) {
  const char* keys[] = {"fbk", "coolant", "rpm"};
  std::vector<ReplaySource::Warning> flags;
  for (int i = 0; i < 200; ++i) {
    const double start = duration * i / 200.0;
    flags.push_back({.start = start, .end = start + 1.5, .key = keys[i % 3], .rule = "rule", .rows = 10});
  }
  return flags;
}

/// One repaint per iteration, the playhead a tick further each time. With `newWindow` the window
/// moves too, so the trace is read from the pull again on every repaint: the worst case.
void repaintScrubBar(benchmark::State& state, double zoom, bool newWindow) {
  bench::ensureApplication();
  const bench::BenchFolder folder;
  const auto file = folder.write("pull-20240612-184501.csv", twentyMinutes());
  auto replay = std::make_shared<ReplaySource>(file, ParamSet::all(true, {}));
  ScrubBar scrub;
  ReplayTimeline& timeline = scrub.timeline();
  timeline = ReplayTimeline(replay->duration(), zoom, 300);
  scrub.resize(1600, static_cast<int>(ScrubBar::trackHeight));
  scrub.setReplay(replay);
  scrub.setWarnings(twoHundredFlags(replay->duration()));
  scrub.setLanes({DangerKind::knock, DangerKind::coolant, DangerKind::revs});
  QImage image(scrub.size(), QImage::Format_ARGB32_Premultiplied);

  double position = 300;
  for (auto _ : state) {
    position += 0.066;
    if (newWindow) timeline.start = position - timeline.visible() / 2;
    scrub.setPosition(position);
    QPainter painter(&image);
    scrub.render(&painter);
  }
}

void scrubBarWhilePlaying(benchmark::State& state) { repaintScrubBar(state, 1, false); }
void scrubBarZoomedWhilePlaying(benchmark::State& state) { repaintScrubBar(state, 4, false); }
void scrubBarWindowMovingEveryTick(benchmark::State& state) { repaintScrubBar(state, 4, true); }

BENCHMARK(scrubBarWhilePlaying)->Unit(benchmark::kMillisecond);
BENCHMARK(scrubBarZoomedWhilePlaying)->Unit(benchmark::kMillisecond);
BENCHMARK(scrubBarWindowMovingEveryTick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

// The LISTEN recordings browser over a season of recordings: 200 ten-minute LISTEN CSVs (15 rows
// a second, 9,000 rows each, read in full by every listing), each with its note and screen video.
// The browser must show at once, be filled within 2 s, and never hold the main thread for more
// than 20 ms meanwhile, so the LISTEN screen behind it keeps drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <time.h>

#include <QCoreApplication>
#include <QImage>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "engine/ListenRecorder.h"
#include "model/AppModel.h"
#include "platform/NumberText.h"
#include "support/app/FakeAppServices.h"
#include "views/listen/ListenLogsView.h"

namespace vantrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int recordings = 200;
constexpr int rowsEach = 10 * 60 * 15;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The main thread's own processor time, which a busy machine does not stretch.
double threadMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Ten minutes of LISTEN rows as the recorder writes them.
std::string tenMinutes() {
  std::string text = std::string(ListenRecorder::header) + "\n";
  for (int i = 0; i < rowsEach; ++i) {
    const double afr = 11.5 + (i % 40) * 0.05;
    text += NumberText::fixed(i / 15.0, 3) + "," + std::to_string(900 + (i * 13) % 6000) + "," +
            NumberText::fixed(afr, 2) + ",1," + NumberText::fixed(afr / 14.7, 3) + "\n";
  }
  return text;
}

// A model over a HOME whose pulls folder holds the recordings.
class Season {
 public:
  Season() {
    ensureApplication();
    if (!home_.valid()) return;
    ::setenv("HOME", home_.path().c_str(), 1);
    const std::filesystem::path pulls = home_.path() / "Documents/Vantrel Log/pulls";
    std::filesystem::create_directories(pulls);
    const std::string csv = tenMinutes();
    for (int n = 0; n < recordings; ++n) {
      // One a day at 18:00, from 2024-01-01 on.
      const int day = n % 28 + 1;
      const int month = n / 28 + 1;
      char stem[40];
      std::snprintf(stem, sizeof stem, "listen-2024%02d%02d-180000", month, day);
      home_.write("Documents/Vantrel Log/pulls/" + std::string(stem) + ".csv", csv);
      home_.write("Documents/Vantrel Log/pulls/" + std::string(stem) + ".note.txt", "Recording: 2024\r\n");
      home_.write("Documents/Vantrel Log/pulls/" + std::string(stem) + ".mp4", std::string(4096, 'v'));
    }
    model_ = std::make_unique<AppModel>(fakes_.services());
  }

  bool valid() const { return model_ != nullptr; }
  AppModel& model() { return *model_; }

 private:
  BenchFolder home_;
  test::FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
};

// What one opening of the browser took, in milliseconds: until it was on screen, until it was
// filled, and the longest the main thread was held in between (each turn of the event loop, the
// first paints included), in elapsed and in the main thread's processor time.
struct Opening {
  double shown = 0;
  double filled = 0;
  double stall = 0;
  double stallCpu = 0;
  std::size_t rows = 0;
};

Opening openOnce(AppModel& model) {
  Opening opening;
  const Clock::time_point start = Clock::now();
  const double startCpu = threadMilliseconds();
  ListenLogsView browser(model);
  bool listed = false;
  QObject::connect(&browser, &ListenLogsView::listed, [&] { listed = true; });
  browser.resize(1280, 720);
  browser.show();
  QImage frame = browser.grab().toImage();
  opening.shown = opening.stall = millisecondsSince(start);
  opening.stallCpu = threadMilliseconds() - startCpu;
  while (!listed) {
    const Clock::time_point turn = Clock::now();
    const double turnCpu = threadMilliseconds();
    QCoreApplication::processEvents();
    if (listed) frame = browser.grab().toImage();  // the filled list's first paint
    opening.stall = std::max(opening.stall, millisecondsSince(turn));
    opening.stallCpu = std::max(opening.stallCpu, threadMilliseconds() - turnCpu);
    if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  opening.filled = millisecondsSince(start);
  opening.rows = browser.rows().size();
  benchmark::DoNotOptimize(frame);
  return opening;
}

// The first opening in a process does what the process does once (Qt loads its plugins and draws
// each glyph once into its cache); it is made untimed and reported on its own, the timed ones
// give the worst of the openings after it.
void openTheListenBrowser(benchmark::State& state) {
  Season season;
  if (!season.valid()) {
    state.SkipWithError("no folder for the recordings");
    return;
  }
  const Opening first = openOnce(season.model());
  Opening worst;
  for (auto _ : state) {
    const Opening opening = openOnce(season.model());
    state.SetIterationTime(opening.filled / 1000.0);
    worst = {std::max(worst.shown, opening.shown), std::max(worst.filled, opening.filled),
             std::max(worst.stall, opening.stall), std::max(worst.stallCpu, opening.stallCpu), opening.rows};
  }
  state.counters["first_shown_ms"] = first.shown;
  state.counters["first_filled_ms"] = first.filled;
  state.counters["first_stall_ms"] = first.stall;
  state.counters["first_stall_cpu_ms"] = first.stallCpu;
  state.counters["shown_ms"] = worst.shown;
  state.counters["filled_ms"] = worst.filled;
  state.counters["stall_ms"] = worst.stall;
  state.counters["stall_cpu_ms"] = worst.stallCpu;
  state.counters["rows"] = static_cast<double>(worst.rows);
}
BENCHMARK(openTheListenBrowser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vantrel::bench

// The Log section follows the display tick, about 15 times a second, on the main thread: the tick's
// own work and a full repaint of the MAIN board at 1280 × 800 must stay under 2 ms of the main
// thread's time, so the window keeps up with a live car. Painted offscreen into an image, as the
// screen's backing store would be. The figure that counts is "mainCpu", the processor time of the
// main thread alone; "processCpu" beside it adds the session's own threads (the logger, the
// simulated car and meters) and Qt's painting helpers, which run beside the main thread; "fills"
// reads "mainCpu" as plain fills of the same area, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include <QImage>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "app/PlainFill.h"
#include "model/AppModel.h"
#include "support/app/FakeAppServices.h"
#include "views/boards/MainBoard.h"
#include "views/header/ArcTach.h"
#include "views/header/Masthead.h"
#include "views/header/StatusStrip.h"
#include "views/shell/LogRootView.h"

namespace vantrel::bench {
namespace {

constexpr QSize window{1280, 800};

// The Log section of a model live with the simulated car, which fills every tile and moves the
// engine speed.
class LiveSection {
 public:
  LiveSection() {
    ensureApplication();
    if (!home_.valid()) return;
    ::setenv("HOME", home_.path().c_str(), 1);
    std::filesystem::create_directories(home_.path() / "Documents/Vantrel Log");
    home_.write("Documents/Vantrel Log/settings.txt", "simulate=yes\n");
    model_ = std::make_unique<AppModel>(fakes_.services());
    root_ = std::make_unique<LogRootView>(*model_);
    // Shown (offscreen), so the section lays its bands out at the window's size before painting.
    root_->resize(window);
    root_->show();
    model_->connect();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!live() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      tick();
    }
  }
  ~LiveSection() {
    if (!model_ || !model_->state().engine) return;
    const std::shared_ptr<LoggerEngine> engine = model_->state().engine;
    root_.reset();
    model_.reset();
    engine->stop();
    engine->wait(10);
  }
  LiveSection(const LiveSection&) = delete;
  LiveSection& operator=(const LiveSection&) = delete;

  bool live() const {
    const AppModel::State& s = model_->state();
    return s.status.phase.kind == LoggerEngine::Phase::Kind::live && s.sample && s.sample->values.contains("rpm");
  }
  bool valid() const { return model_ && live() && root_->showsBoard() && root_->board().tileCount() > 8; }

  /// What the main thread does each display tick: takes what the session posted, then ticks.
  void tick() {
    fakes_.executor.runPending();
    model_->onTick();
  }

  LogRootView& root() { return *root_; }

 private:
  BenchFolder home_;
  test::FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<LogRootView> root_;
};

double processCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `tickAndPaint` once per iteration and reports the processor time of the main thread (the one
// the benchmark runs on, as the window's does) and of the whole process per iteration, and the
// cost of a plain fill of `area` in the same run.
template <class Work>
void measureMainThread(benchmark::State& state, QSize area, Work tickAndPaint) {
  double processSpent = 0;
  measureAgainstPlainFill(state, area, [&] {
    const double start = processCpuTime();
    tickAndPaint();
    processSpent += processCpuTime() - start;
  });
  state.counters["processCpu"] = benchmark::Counter(processSpent, benchmark::Counter::kAvgIterations);
}

// The target: a tick and a full repaint of the MAIN board in the window of 1280 × 800.
void tickAndRepaintTheBoard(benchmark::State& state) {
  LiveSection section;
  if (!section.valid()) {
    state.SkipWithError("the simulated session did not go live on the MAIN board");
    return;
  }
  MainBoard& board = section.root().board();
  QImage canvas(board.size(), QImage::Format_ARGB32_Premultiplied);
  measureMainThread(state, board.size(), [&] {
    section.tick();
    board.render(&canvas);
  });
  benchmark::DoNotOptimize(canvas.constBits());
  state.counters["tiles"] = static_cast<double>(board.tileCount());
}
BENCHMARK(tickAndRepaintTheBoard)->Unit(benchmark::kMicrosecond);

// The whole Log section around the board: header, tachometer and status strip too.
void tickAndRepaintTheLogSection(benchmark::State& state) {
  LiveSection section;
  if (!section.valid()) {
    state.SkipWithError("the simulated session did not go live on the MAIN board");
    return;
  }
  QImage canvas(window, QImage::Format_ARGB32_Premultiplied);
  measureMainThread(state, window, [&] {
    section.tick();
    section.root().render(&canvas);
  });
  benchmark::DoNotOptimize(canvas.constBits());
  state.counters["tiles"] = static_cast<double>(section.root().board().tileCount());
}
BENCHMARK(tickAndRepaintTheLogSection)->Unit(benchmark::kMicrosecond);

// Where the time of a repaint goes: each band on its own, after a tick.
enum class Band { masthead, tachometer, strip, board };

void repaintOneBand(benchmark::State& state, Band band) {
  LiveSection section;
  if (!section.valid()) {
    state.SkipWithError("the simulated session did not go live on the MAIN board");
    return;
  }
  LogRootView& root = section.root();
  QWidget* const widgets[] = {&root.masthead(), &root.tach(), &root.statusStrip(), &root.board()};
  QWidget& widget = *widgets[static_cast<int>(band)];
  QImage canvas(widget.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    state.PauseTiming();
    section.tick();
    state.ResumeTiming();
    widget.render(&canvas);
  }
  benchmark::DoNotOptimize(canvas.constBits());
}
BENCHMARK_CAPTURE(repaintOneBand, masthead, Band::masthead)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(repaintOneBand, tachometer, Band::tachometer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(repaintOneBand, strip, Band::strip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(repaintOneBand, board, Band::board)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel::bench

// A column title is read from the file, so it can be of any length: the pull viewer must paint a
// pull whose one title is a megabyte in no more than twice the time of a pull with ordinary titles,
// both for the grid's first paint and for a repaint of the whole viewer. "ratio" is the megabyte
// pull's time over the ordinary pull's, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QImage>

#include "app/BenchApplication.h"
#include "app/BenchHome.h"
#include "model/AppModel.h"
#include "support/app/FakeAppServices.h"
#include "views/logs/DataGrid.h"
#include "views/logs/LogViewer.h"

namespace vantrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr QSize window{1280, 800};

/// A pull of 250 rows (ten seconds) as the engine writes one: engine speed, boost, AFR and knock,
/// then one more column titled `lastTitle`, so both pulls chart and list the same values.
std::string pullText(const std::string& lastTitle) {
  std::string text =
      "Time (sec),RPM (rpm),Boost (psi),AF Sensor #1 Ratio (AFR),Feedback Knock (degrees)," + lastTitle + "\n";
  for (int i = 0; i < 250; ++i) {
    text += std::to_string(i * 0.04) + "," + std::to_string(2500 + (i * 37) % 4500) + "," +
            std::to_string(-5 + (i % 200) * 0.1) + "," + std::to_string(11 + (i % 50) * 0.05) + ",0,3\n";
  }
  return text;
}

/// The two pulls open in the viewer, each loaded and laid out at the window's size.
class TwoViewers {
 public:
  TwoViewers() {
    if (!home_.valid()) return;
    model_ = std::make_unique<AppModel>(fakes_.services());
    ordinary_ = open("pull-20240103-100000.csv", "Gear ()");
    long_ = open("pull-20240103-100001.csv", std::string(1'000'000, 'x') + " ()");
  }
  ~TwoViewers() {
    ordinary_.reset();
    long_.reset();
    model_.reset();
  }
  TwoViewers(const TwoViewers&) = delete;
  TwoViewers& operator=(const TwoViewers&) = delete;

  bool valid() const { return ordinary_ && long_ && ordinary_->grid() && long_->grid(); }
  LogViewer& viewer(bool longTitle) const { return longTitle ? *long_ : *ordinary_; }
  /// The pull as the viewer reads it, for a grid of its own.
  std::shared_ptr<const PullFile> file(bool longTitle) const { return LogViewer::load(viewer(longTitle).url()).file; }

 private:
  std::unique_ptr<LogViewer> open(const std::string& name, const std::string& lastTitle) {
    const std::filesystem::path url = home_.writeData("pulls/" + name, pullText(lastTitle));
    auto viewer = std::make_unique<LogViewer>(*model_, url);
    viewer->resize(window);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!viewer->loaded() && Clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return viewer->loaded() ? std::move(viewer) : nullptr;
  }

  BenchHome home_;
  test::FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<LogViewer> ordinary_;
  std::unique_ptr<LogViewer> long_;
};

double secondsOf(const auto& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Each iteration does `paint` for the ordinary pull and for the megabyte one; the counters give
/// each one's time and their ratio.
void measurePair(benchmark::State& state, const auto& paint) {
  double ordinary = 0;
  double megabyte = 0;
  for (auto _ : state) {
    ordinary += secondsOf([&] { paint(false); });
    megabyte += secondsOf([&] { paint(true); });
  }
  state.counters["ordinaryMs"] = benchmark::Counter(ordinary * 1000, benchmark::Counter::kAvgIterations);
  state.counters["megabyteMs"] = benchmark::Counter(megabyte * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ordinary > 0 ? megabyte / ordinary : 0;
}

/// The grid made and drawn for the first time, as the viewer shows it when the load comes back.
void firstPaintOfTheGridWithAMegabyteTitle(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  TwoViewers viewers;
  if (!viewers.valid()) {
    state.SkipWithError("the pulls did not load");
    return;
  }
  const std::shared_ptr<const PullFile> files[] = {viewers.file(false), viewers.file(true)};
  QImage canvas(window, QImage::Format_ARGB32_Premultiplied);
  measurePair(state, [&](bool longTitle) {
    DataGrid grid(files[longTitle ? 1 : 0]);
    grid.resize(window);
    grid.render(&canvas);
  });
}
BENCHMARK(firstPaintOfTheGridWithAMegabyteTitle)->Unit(benchmark::kMillisecond);

/// The whole viewer (name, summary, chart, grid and bar) drawn again.
void repaintOfTheViewerWithAMegabyteTitle(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  TwoViewers viewers;
  if (!viewers.valid()) {
    state.SkipWithError("the pulls did not load");
    return;
  }
  QImage canvas(window, QImage::Format_ARGB32_Premultiplied);
  measurePair(state, [&](bool longTitle) { viewers.viewer(longTitle).render(&canvas); });
}
BENCHMARK(repaintOfTheViewerWithAMegabyteTitle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench

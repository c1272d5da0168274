// The DIAG panel must come on screen in under 100 ms even with 200 profiles in the definitions
// folder: the folder is read away from the main thread, so opening the panel costs only building
// and painting it. And while a session talks, the cable traces every command: at its full 400
// lines each new line must cost the panel under 1 ms, from the model's append to the trace box
// repainted in the shown window, and no more than five plain fills of the box ("fills"). Both
// painted offscreen at 1920 × 1080, on a live car with every CAR row filled. Read the CPU column
// on a busy machine: the wall clock there also counts waiting.
//
// And 1,000 lines in one second, each hopping from the cable's thread to the main thread on its
// own as a session sends them, must leave the window answering: no turn of the main thread's event
// loop may take more than 20 ms of its own processor time ("longestTurnCpuMs", the longest of every
// iteration's second; "longestTurnWallMs" is the same turn by the clock, which a busy machine
// stretches).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QListView>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "app/PlainFill.h"
#include "definitions/Profile.h"
#include "model/AppModel.h"
#include "model/QtMainExecutor.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "support/app/TurnProbe.h"
#include "views/diag/DiagView.h"
#include "views/diag/TraceBox.h"

namespace vantrel::bench {
namespace {

constexpr QSize screen{1920, 1080};

/// Counts the paint events `widget` receives.
class PaintCount final : public QObject {
 public:
  explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
  int paints() const { return paints_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  int paints_ = 0;
};

// HOME in a fresh folder whose data folder holds `profiles` calibration profiles.
void makeHome(const BenchFolder& home, int profiles) {
  ::setenv("HOME", home.path().c_str(), 1);
  const std::filesystem::path folder = home.path() / "Documents/Vantrel Log/definitions/profiles";
  std::filesystem::create_directories(folder);
  Profile profile = Profile::makeBuiltIn();
  for (int i = 0; i < profiles; ++i) {
    const std::string id = "A2WC" + std::to_string(1000 + i);
    profile.ecuID = "A62A90" + std::to_string(4000 + i);
    profile.calID = id;
    profile.save(folder / (id + ".json"));
  }
}

// A live session with something in every row of the CAR card, and a full trace.
void makeLive(AppModel& model) {
  LoggerEngine::Status& status = test::AppModelProbe::state(model).status;
  status.phase = LoggerEngine::Phase::live();
  status.firmware = "1.17.4877";
  status.ecuID = "A62A904097";
  status.volts = 12.6;
  status.hz = 24.9;
  status.fingerprint = RomFingerprint{.ecuID = "A62A904097", .calID = "A2WC522N", .cvn = "1A2B3C4D"};
  status.romKind = "stock";
  status.carChannels = "7 car channels";
  status.definitionSources = {{"atlas", 7}};
  status.unconfirmed = {"boost", "oil_psi"};
  status.twinVerdict = "COBB DAM and the ECU's DAM read the same.";
  status.unsupported = {"Front O2", "Rear O2"};
  for (int i = 0; i < 400; ++i) model.appendTrace("< 80 F0 10 39 FF A2 10 0F 1B 14 " + std::to_string(i));
}

void showTheDiagPanelWith200Profiles(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  BenchFolder home;
  makeHome(home, 200);
  test::FakeAppServices fakes;
  AppModel model(fakes.services());
  makeLive(model);
  QImage canvas(screen, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto panel = std::make_unique<DiagView>(model);
    panel->resize(screen);
    panel->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    panel->render(&canvas);
    // The reading it started, and taking the panel down, are no part of showing it.
    state.PauseTiming();
    panel->definitionsReading().wait();
    QCoreApplication::processEvents();
    panel.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(canvas.constBits());
}
BENCHMARK(showTheDiagPanelWith200Profiles)->Unit(benchmark::kMillisecond);

// What the panel's background reading costs: the line that sums up the 200 profiles.
void readTheDefinitionsLineOf200Profiles(benchmark::State& state) {
  BenchFolder home;
  makeHome(home, 200);
  const std::filesystem::path folder = home.path() / "Documents/Vantrel Log/definitions";
  std::string line;
  for (auto _ : state) line = AppModel::definitionsFolderLine(folder, nullptr);
  if (line.find("200 profiles") == std::string::npos) state.SkipWithError(line.c_str());
}
BENCHMARK(readTheDefinitionsLineOf200Profiles)->Unit(benchmark::kMillisecond);

// The panel shown at full size over a live session with a full trace, its own start-up (the
// definitions line read in the background) done.
struct LivePanel {
  BenchFolder home;
  test::FakeAppServices fakes;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<DiagView> panel;

  LivePanel() {
    makeHome(home, 0);
    model = std::make_unique<AppModel>(fakes.services());
    makeLive(*model);
    panel = std::make_unique<DiagView>(*model);
    panel->resize(screen);
    panel->show();
    panel->definitionsReading().wait();
    QCoreApplication::processEvents();
  }
};

void addATraceLineAt400(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  LivePanel live;
  AppModel& model = *live.model;
  QListView& trace = live.panel->traceList();
  // A full list shows every line one row higher: the whole box is repainted, by the window
  // itself, as on screen.
  QWidget& box = *trace.viewport();
  const PaintCount paints(box);
  int line = 0;
  measureAgainstPlainFill(state, box.size(), [&] {
    model.appendTrace("> 80 10 F0 05 A8 00 FF 8D 40 " + std::to_string(line++));
    QCoreApplication::sendPostedEvents();
  });
  if (paints.paints() != line) state.SkipWithError("the window did not repaint the box once per line");
  state.counters["boxWidth"] = box.width();
  state.counters["boxHeight"] = box.height();
  state.counters["lines"] = static_cast<double>(trace.model()->rowCount());
}
BENCHMARK(addATraceLineAt400)->Unit(benchmark::kMicrosecond);

// One second of the cable's lines, one each millisecond, posted from a thread of its own to the
// main thread, which runs its event loop until the last has arrived.
void aThousandTraceLinesInOneSecond(benchmark::State& state) {
  if (!widgetsReady(state)) return;
  LivePanel live;
  AppModel& model = *live.model;
  QtMainExecutor executor;
  const auto lineAt = [](int i) { return "> 80 10 F0 05 A8 00 FF 8D " + std::to_string(i); };
  double longestCpuMs = 0;
  double longestWallMs = 0;
  int turns = 0;
  for (auto _ : state) {
    QEventLoop loop;
    test::TurnProbe probe;
    std::thread cable([&] {
      const auto begin = std::chrono::steady_clock::now();
      for (int i = 0; i < 1000; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(i));
        executor.post([&model, &loop, &lineAt, i] {
          model.appendTrace(lineAt(i));
          if (i == 999) loop.quit();
        });
      }
    });
    loop.exec();
    cable.join();
    longestCpuMs = std::max(longestCpuMs, probe.longestCpuMs());
    longestWallMs = std::max(longestWallMs, probe.longestWallMs());
    turns += probe.turns();
  }
  if (model.state().trace.back() != lineAt(999)) state.SkipWithError("the lines did not all arrive");
  state.counters["longestTurnCpuMs"] = longestCpuMs;
  state.counters["longestTurnWallMs"] = longestWallMs;
  state.counters["turnsPerSecond"] = turns / std::max<double>(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(aThousandTraceLinesInOneSecond)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench

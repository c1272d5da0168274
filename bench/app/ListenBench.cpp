#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "meters/ListenDecode.h"
#include "model/ListenModel.h"
#include "model/ListenVideo.h"
#include "BenchFolder.h"
#include "support/app/SettableClock.h"

namespace vantrel {
namespace {

// LISTEN's frame handler without a recorder: a full 500 kbit/s bus is about 4,000 frames a second,
// so under 1 us a frame is under 1 % of a core.
void BM_ListenFrameHandler(benchmark::State& state) {
  test::SettableClock clock;
  ListenModel::Live live(clock);
  const auto data = ListenDecode::encodeFrame(3200, 40, 1);
  const CANFrame engineSpeed{0, ListenDecode::rpmID, false, {data.begin(), data.end()}};
  const CANFrame other{0, 0x0D1, false, {0, 0, 0, 0, 0, 0, 0, 0}};
  bool odd = false;
  for (auto _ : state) {
    live.frame((odd = !odd) ? engineSpeed : other);
  }
  benchmark::DoNotOptimize(live.counts());
}
BENCHMARK(BM_ListenFrameHandler);

std::vector<std::uint8_t> screen(int width, int height, int n) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + n * 13);
  return bytes;
}

// One 1920 x 1080 screen through the worker: scaling to YUV, encoding and writing; each iteration
// waits for the frame to be written. Target: under 33 ms at the 95th percentile.
void BM_ListenVideoEncodeFullHD(benchmark::State& state) {
  const bench::BenchFolder folder;
  ListenVideo video(folder.path() / "bench.mp4", 1920, 1080);
  const std::vector<std::uint8_t> a = screen(1920, 1080, 1);
  const std::vector<std::uint8_t> b = screen(1920, 1080, 2);
  double time = 100;
  for (auto _ : state) {
    const std::int64_t before = video.framesWritten();
    video.append((before % 2 ? a : b).data(), 1920, 1080, 1920 * 4, time += 1.0 / 15);
    while (video.framesWritten() == before) {
    }
  }
  video.finish(nullptr);
}
BENCHMARK(BM_ListenVideoEncodeFullHD)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(40)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) {
      std::vector<double> sorted = v;
      std::sort(sorted.begin(), sorted.end());
      return sorted[static_cast<std::size_t>(0.95 * static_cast<double>(sorted.size() - 1))];
    });

// `append` on the caller's thread: a copy of the screen into a waiting place (1920 x 1080, the
// largest video). Target: under 1 ms.
void BM_ListenVideoAppend(benchmark::State& state) {
  const bench::BenchFolder folder;
  ListenVideo video(folder.path() / "append.mp4", 1920, 1080);
  const std::vector<std::uint8_t> pixels = screen(1920, 1080, 3);
  double time = 100;
  for (auto _ : state) {
    const std::int64_t before = video.framesWritten();
    video.append(pixels.data(), 1920, 1080, 1920 * 4, time += 1.0 / 15);
    state.PauseTiming();
    while (video.framesWritten() == before) {
    }
    state.ResumeTiming();
  }
  video.finish(nullptr);
}
BENCHMARK(BM_ListenVideoAppend)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

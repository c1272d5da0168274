// The GPS meter's stream is framed on every Bluetooth notification, and the performance timer is fed
// every sample of every session and replay: both must cost next to nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "BenchFolder.h"
#include "gps/PerfMeter.h"
#include "gps/UBX.h"

namespace {

using vantrel::UBX::Bytes;

/// NAV-PVT frames at 25 Hz as a damaged link delivers them: now and then a byte lost, a byte changed,
/// a burst of noise between frames.
Bytes damagedStream(std::size_t frames) {
  std::mt19937 random(42);
  Bytes stream;
  Bytes payload(92, 0);
  for (std::size_t n = 0; n < frames; ++n) {
    const auto timeOfWeek = static_cast<std::uint32_t>(302'418'000 + n * 40);
    for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(timeOfWeek >> (8 * i));
    for (std::size_t i = 4; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(random());
    Bytes frame = vantrel::UBX::makeFrame(0x01, 0x07, payload);
    switch (random() % 10) {
      case 0:
        frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(random() % frame.size()));
        break;
      case 1:
        frame[random() % frame.size()] ^= 0x5A;
        break;
      case 2:
        for (int i = 0; i < 30; ++i) stream.push_back(static_cast<std::uint8_t>(random()));
        stream.push_back(0xB5);
        stream.push_back(0x62);  // a false sync pair in the noise
        break;
      default:
        break;
    }
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

void extractFramesFromADamagedStream(benchmark::State& state) {
  const Bytes stream = damagedStream(20'000);
  const auto piece = static_cast<std::size_t>(state.range(0));
  std::size_t frames = 0;
  for (auto _ : state) {
    Bytes buffer;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const auto end = stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, stream.size()));
      buffer.insert(buffer.end(), stream.begin() + static_cast<std::ptrdiff_t>(at), end);
      frames += vantrel::UBX::extractFrames(buffer).size();
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(extractFramesFromADamagedStream)->Arg(20)->Arg(244)->Arg(1 << 20);

void salvageHeadsFromADamagedStream(benchmark::State& state) {
  const Bytes stream = damagedStream(20'000);
  for (auto _ : state) {
    vantrel::UBX::HeadSalvager salvager;
    for (std::size_t at = 0; at < stream.size(); at += 244) {
      benchmark::DoNotOptimize(
          salvager.salvage(vantrel::UBX::ByteSpan(stream).subspan(at, std::min<std::size_t>(244, stream.size() - at))));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(salvageHeadsFromADamagedStream);

/// Standing starts and rolls at 25 Hz, launched at half throttle so that nothing counts and no file
/// is ever written: the cost measured is the timing alone.
void perfMeterFeed(benchmark::State& state) {
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    vantrel::PerfMeter meter(folder.path(), std::nullopt, 75, 0);
    std::vector<double> speeds;  // one cycle: 1 s standing, 0-140 mph at 15 mph/s, back down at 20 mph/s
    for (int i = 0; i < 25; ++i) speeds.push_back(0);
    for (double v = 0; v < 140; v += 15 * 0.04) speeds.push_back(v);
    for (double v = 140; v > 0; v -= 20 * 0.04) speeds.push_back(v);
    double t = 0;
    std::size_t i = 0;
    for (auto _ : state) {
      meter.feed("GPS", t, speeds[i], 50, NAN);
      t += 0.04;
      if (++i == speeds.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (!std::filesystem::is_empty(folder.path())) state.SkipWithError("the meter wrote a file");
  }
}
BENCHMARK(perfMeterFeed);

}  // namespace

// The wideband scan hands each full capture (up to 64 KiB per port and speed) to five decoders at
// once; the sensor search does the same with its own captures. This measures that step for a
// capture of noise (no decoder finds anything: every byte is tried as a frame start) and for an
// LM-1 stream.
#include <benchmark/benchmark.h>

#include <random>

#include "meters/WidebandScan.h"
#include "support/WidebandFrames.h"

namespace {

using namespace vantrel;
using namespace vantrel::test::WidebandFrames;

Bytes noiseCapture() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes capture(WidebandScan::captureLimit);
  for (std::uint8_t& b : capture) b = static_cast<std::uint8_t>(byte(random));
  return capture;
}

Bytes lm1Capture() {
  const Bytes packet = simLM1Packet(147, 14.7);
  return repeated(packet, static_cast<int>(WidebandScan::captureLimit / packet.size()));
}

void classifyCapture(benchmark::State& state, const Bytes& capture) {
  for (auto _ : state) benchmark::DoNotOptimize(WidebandScan::classify(capture));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
}

BENCHMARK_CAPTURE(classifyCapture, noise, noiseCapture())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(classifyCapture, lm1, lm1Capture())->Unit(benchmark::kMillisecond);

}  // namespace

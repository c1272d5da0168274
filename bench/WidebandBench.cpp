// Decoders run on the serial reader thread for every byte a meter sends; the target is at least
// 50 MB/s per decoder over a stream that mixes good frames with noise.
#include <benchmark/benchmark.h>

#include <random>

#include "meters/LM1Parser.h"
#include "meters/SerialWideband.h"
#include "support/WidebandFrames.h"

namespace {

using namespace vantrel;
using namespace vantrel::test::WidebandFrames;

constexpr std::size_t streamBytes = 1 << 20;

/// Runs of good frames and runs of random bytes, about half and half.
Bytes mixedStream(const MeterStream& meter) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> run(1, 8);
  Bytes stream = meter.setup;
  while (stream.size() < streamBytes) {
    for (int i = run(random); i > 0; --i) stream += meter.frame;
    for (std::size_t i = static_cast<std::size_t>(run(random)) * meter.frame.size(); i > 0; --i) {
      stream.push_back(static_cast<std::uint8_t>(byte(random)));
    }
  }
  return stream;
}

template <typename Feed>
void feedInChunks(benchmark::State& state, const Bytes& stream, Feed feed) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      feed(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void decodeMixedStream(benchmark::State& state, const WidebandKind& kind) {
  const Bytes stream = mixedStream(goodStream(kind));
  auto decoder = Wideband::make(kind, "bench");
  feedInChunks(state, stream, [&](std::span<const std::uint8_t> bytes) { decoder->feed(bytes); });
  benchmark::DoNotOptimize(decoder->frames());
}

void parseLM1MixedStream(benchmark::State& state) {
  const Bytes stream = mixedStream(goodStream(WidebandKind::innovate));
  LM1Parser parser;
  feedInChunks(state, stream,
               [&](std::span<const std::uint8_t> bytes) { benchmark::DoNotOptimize(parser.feed(bytes)); });
}

// A serial read gives what has arrived: a few bytes at meter speeds, up to a page when behind.
#define VANTREL_DECODER_BENCHMARK(kind) \
  BENCHMARK_CAPTURE(decodeMixedStream, kind, WidebandKind::kind)->Arg(64)->Arg(4096)

VANTREL_DECODER_BENCHMARK(innovate);
VANTREL_DECODER_BENCHMARK(aem);
VANTREL_DECODER_BENCHMARK(plx);
VANTREL_DECODER_BENCHMARK(zeitronix);
VANTREL_DECODER_BENCHMARK(techedge);
VANTREL_DECODER_BENCHMARK(ecotrons);
VANTREL_DECODER_BENCHMARK(fourteenPoint7);
VANTREL_DECODER_BENCHMARK(apsx);
BENCHMARK(parseLM1MixedStream)->Arg(64)->Arg(4096);

}  // namespace

// The cable's receive parser sees every frame of a 500 kbit/s bus while LISTEN taps it (about 4,000
// a second): it must cost next to nothing. Bytes are fed straight to the parser, in the serial
// reader's 4096-byte chunks, as the link would deliver them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "link/OpenPort.h"
#include "support/QuietLink.h"

namespace {

using vantrel::Bytes;
using vantrel::test::QuietLink;

void appendBigEndian32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

/// Channel-5 messages as the cable sends the tap's frames: mostly 8 data bytes, now and then fewer.
Bytes tapStream(std::size_t frames) {
  Bytes stream;
  for (std::size_t n = 0; n < frames; ++n) {
    const std::size_t count = n % 5 == 0 ? n % 9 : 8;
    stream.insert(stream.end(), {'a', 'r', '5', static_cast<std::uint8_t>(9 + count), 0x00});
    appendBigEndian32(stream, static_cast<std::uint32_t>(n * 250));
    appendBigEndian32(stream, static_cast<std::uint32_t>(0x100 + n % 64));
    for (std::size_t i = 0; i < count; ++i) stream.push_back(static_cast<std::uint8_t>(n + i));
  }
  return stream;
}

void parseTapFrames(benchmark::State& state) {
  constexpr std::size_t frames = 20'000;
  const Bytes stream = tapStream(frames);
  const auto chunk = static_cast<std::size_t>(state.range(0));
  vantrel::OpenPort cable(std::make_shared<QuietLink>());
  std::size_t delivered = 0;
  cable.setOnRawFrame([&](const vantrel::CANFrame& frame) {
    delivered += frame.data.size() + 1;
    benchmark::DoNotOptimize(delivered);
  });
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      cable.receive(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  if (cable.resyncs() != 0) state.SkipWithError("the parser lost its place");
}
BENCHMARK(parseTapFrames)->Arg(4096)->Arg(64);

}  // namespace

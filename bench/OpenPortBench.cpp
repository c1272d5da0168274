// The cable's receive parser sees every frame of a 500 kbit/s bus while LISTEN taps it (about 4,000
// a second): it must cost next to nothing. Bytes are fed straight to the parser, in the serial
// reader's 4096-byte chunks, as the link would deliver them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "link/OpenPort.h"
#include "support/OpenportFrames.h"
#include "support/QuietLink.h"

namespace {

using vantrel::Bytes;
using vantrel::test::QuietLink;

/// Channel-5 messages as the cable sends the tap's frames: mostly 8 data bytes, now and then fewer.
Bytes tapStream(std::size_t frames) {
  std::string stream;
  for (std::size_t n = 0; n < frames; ++n) {
    const std::size_t count = n % 5 == 0 ? n % 9 : 8;
    vantrel::CANFrame frame{static_cast<std::uint32_t>(n * 250), static_cast<std::uint32_t>(0x100 + n % 64), false, {}};
    for (std::size_t i = 0; i < count; ++i) frame.data.push_back(static_cast<std::uint8_t>(n + i));
    stream += vantrel::test::OpenportFrames::rawFrame(frame);
  }
  return Bytes(stream.begin(), stream.end());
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

// A CAN wideband on a busy bus: the adapter parses every frame line of the bus on the serial
// reader thread and the source decodes its meter's frames. Targets: decoding at least a million
// frames a second, and 8,000 frames a second through a pseudo-terminal adapter with none lost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "meters/CANDecoder.h"
#include "meters/CANFormat.h"
#include "meters/SlcanAdapter.h"
#include "support/FakeSlcan.h"
#include "support/QuietLink.h"

namespace {

using namespace vantrel;

/// One data frame of each layout at its own identifier, lambda near 1.
std::vector<std::pair<CANFormat, CANFrame>> framesOfEachLayout() {
  const auto format = [](std::string_view key) { return *CANFormat::forKey(key); };
  return {
      {format("aem"), {0, 0x180, true, {0x27, 0x10, 0, 0, 0, 0, 0x82, 0}}},
      {format("haltech"), {0, 0x2B1, false, {0x00, 0x04, 0x00}}},
      {format("ecumaster"), {0, 0x664, false, {0x04, 0xD2, 0, 200, 0x03, 0xE8, 0x08, 0}}},
      {format("spartan"), {0, 0x400, false, {0x03, 0xE8, 80, 3}}},
      {format("link"), {0, 0x3E8, false, {0, 0, 0x03, 0xE8, 0x03, 0x20, 7}}},
      {format("motec"), {0, 0x460, false, {0, 0x03, 0xE8, 0, 0, 0, 0, 55}}},
      {format("ecotrons"), {0, 0x0CFF0001, true, {0, 0, 0x02, 0x10, 0x98, 0x3A, 0, 0}}},
      {format("zeitronix"), {0, 0x05A, false, {0x03, 0xE8, 0, 0, 0, 0, 0, 0}}},
      {format("bosch"), {0, 0x770, false, {0x02, 0x10}}},
      {format("rusefi"), {0, 0x190, false, {0, 1, 0x10, 0x27, 0xEE, 0x02}}},
  };
}

/// Every layout's decoder on its own frame and on a frame of another device it must reject.
void decodeFrames(benchmark::State& state) {
  const auto layouts = framesOfEachLayout();
  const CANFrame stranger{0, 0x123, false, {1, 2, 3, 4, 5, 6, 7, 8}};
  for (const auto& [format, frame] : layouts) {
    CANDecoder decoder(format);
    if (!decoder.decode(frame) || !decoder.decode(frame)->valid) state.SkipWithError("a frame did not decode");
  }
  std::vector<CANDecoder> decoders;
  for (const auto& [format, frame] : layouts) decoders.emplace_back(format);
  for (auto _ : state) {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      benchmark::DoNotOptimize(decoders[i].decode(layouts[i].second));
      benchmark::DoNotOptimize(decoders[i].decode(stranger));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layouts.size() * 2));
}
BENCHMARK(decodeFrames);

/// The adapter's side of the reader thread: frame lines in 4096-byte chunks into the queue, and
/// the queue emptied by `receive` as the source does.
void parseFrameLines(benchmark::State& state) {
  constexpr std::size_t frames = 1000;  // well under the queue's bound
  std::string lines;
  for (std::size_t n = 0; n < frames; ++n) {
    lines += test::FakeSlcan::frameLine(
        {0, static_cast<std::uint32_t>(0x100 + n % 64), n % 7 == 0, {1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(n)}});
  }
  auto link = std::make_unique<test::QuietLink>();
  const test::QuietLink& device = *link;
  SlcanAdapter adapter(std::move(link), "bench");
  std::size_t received = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < lines.size(); at += 4096) {
      const std::string_view chunk = std::string_view(lines).substr(at, 4096);
      device.deliver(Bytes(chunk.begin(), chunk.end()));
    }
    while (adapter.receive(0)) ++received;
  }
  if (received != state.iterations() * frames) state.SkipWithError("frames were lost");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(parseFrameLines);

/// A fake adapter on a pseudo-terminal sends `state.range(0)` frames a second for two seconds; a
/// reader takes them as the CAN wideband's thread does. Reports the frames lost (must be 0).
void framesThroughThePty(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  constexpr auto streaming = std::chrono::seconds(2);
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  for (auto _ : state) {
    test::FakeSlcan fake(1000);
    std::vector<CANFrame> bus;
    for (std::uint8_t n = 0; n < 100; ++n) bus.push_back({0, 0x2B1, false, {0, 4, n, 0, 0, 0, 0, n}});
    const auto adapter = SlcanAdapter::openPath(fake.path());
    adapter->open(1000, true);
    std::atomic<bool> done{false};
    std::uint64_t taken = 0;
    std::thread reader([&] {
      while (!done) {
        if (adapter->receive(0.1)) ++taken;
      }
      while (adapter->receive(0.2)) ++taken;  // what was still on its way
    });
    fake.stream(bus, rate);
    std::this_thread::sleep_for(streaming);
    fake.quiet();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
    reader.join();
    sent += fake.framesSent();
    received += taken;
  }
  state.counters["sent"] = static_cast<double>(sent);
  state.counters["sent/s"] =
      static_cast<double>(sent) / (std::chrono::duration<double>(streaming).count() * static_cast<double>(state.iterations()));
  state.counters["lost"] = static_cast<double>(sent - received);
  if (received != sent) state.SkipWithError("frames were lost");
}
BENCHMARK(framesThroughThePty)->Arg(8000)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

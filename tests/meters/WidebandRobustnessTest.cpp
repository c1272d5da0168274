// Every decoder over streams no meter would send: random bytes, frames cut short, frames with
// bytes changed, in every chunking. Nothing may crash, hang, grow, or turn into a wrong reading.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "meters/SerialWideband.h"
#include "support/ManualClock.h"
#include "support/WidebandFrames.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;

/// A stream of random bytes, good frames, frames cut short and frames with a byte changed.
Bytes hostileStream(const WidebandKind& kind, std::mt19937& random, std::size_t size) {
  const MeterStream meter = goodStream(kind);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 3);
  Bytes stream = meter.setup;
  while (stream.size() < size) {
    switch (pick(random)) {
      case 0: {
        const int count = byte(random);
        for (int i = 0; i < count; ++i) stream.push_back(static_cast<std::uint8_t>(byte(random)));
        break;
      }
      case 1:
        stream += meter.frame;
        break;
      case 2: {
        const std::size_t cut = static_cast<std::size_t>(byte(random)) % meter.frame.size();
        stream.insert(stream.end(), meter.frame.begin(), meter.frame.begin() + static_cast<std::ptrdiff_t>(cut));
        break;
      }
      default: {
        Bytes changed = meter.frame;
        changed[static_cast<std::size_t>(byte(random)) % changed.size()] = static_cast<std::uint8_t>(byte(random));
        stream += changed;
        break;
      }
    }
  }
  return stream;
}

/// What must hold of any decoder at any time.
void expectSane(SerialWideband& decoder) {
  ASSERT_LE(decoder.bufferedBytes(), SerialWideband::bufferLimit);
  EXPECT_GE(decoder.goodFrames(), 0);
  EXPECT_LE(decoder.goodFrames(), decoder.frames());
  EXPECT_FALSE(decoder.status().empty());
  EXPECT_FALSE(decoder.name().empty());
  EXPECT_EQ(decoder.afr().has_value(), decoder.lambda().has_value());
  if (decoder.good()) {
    ASSERT_TRUE(decoder.afr() && decoder.lambda());
    EXPECT_TRUE(std::isfinite(*decoder.afr()) && *decoder.afr() > 0);
    EXPECT_NEAR(*decoder.afr(), *decoder.lambda() * Wideband::stoich, 1e-9 * *decoder.afr());
    EXPECT_TRUE(decoder.status() == "ok" || decoder.status().starts_with("ok, ")) << decoder.status();
  }
}

struct Outcome {
  std::int64_t frames, goodFrames;
  std::optional<double> afr, lambda;
  bool good;
  std::string status, name;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(const SerialWideband& decoder) {
  return {decoder.frames(), decoder.goodFrames(), decoder.afr(),  decoder.lambda(),
          decoder.good(),   decoder.status(),     decoder.name()};
}

TEST(WidebandRobustness, RandomStreamsInRandomChunks) {
  for (const WidebandKind& kind : WidebandKind::all) {
    SCOPED_TRACE(std::string(kind.key));
    std::mt19937 random(static_cast<unsigned>(kind.baud) + static_cast<unsigned>(kind.key.size()));
    std::uniform_int_distribution<int> chunk(1, 96);
    std::uniform_int_distribution<int> percent(0, 99);
    test::ManualClock clock;
    const auto decoder = Wideband::make(kind, "/dev/ttyUSB0", clock.clock());
    const Bytes stream = hostileStream(kind, random, 60000);
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t length = std::min(static_cast<std::size_t>(chunk(random)), stream.size() - at);
      decoder->feed(std::span(stream).subspan(at, length));
      at += length;
      clock.advance(0.002);
      if (percent(random) == 0) decoder->silence();
      if (percent(random) == 0) decoder->askFailed("write failed");
      decoder->pollRequest(clock.now());
      expectSane(*decoder);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(decoder->goodFrames(), 0);
  }
}

TEST(WidebandRobustness, ChunkingNeverChangesWhatIsDecoded) {
  // Every kind but 14Point7, which drops what is buffered behind a wrong answer by design.
  for (const WidebandKind& kind : WidebandKind::all) {
    if (kind == WidebandKind::fourteenPoint7) continue;
    SCOPED_TRACE(std::string(kind.key));
    std::mt19937 random(7);
    const Bytes stream = hostileStream(kind, random, 6000);
    test::ManualClock clock;
    const auto whole = Wideband::make(kind, "scan", clock.clock());
    whole->feed(stream);
    const auto bytewise = Wideband::make(kind, "scan", clock.clock());
    for (const std::uint8_t b : stream) bytewise->feed(Bytes{b});
    EXPECT_EQ(outcome(*bytewise), outcome(*whole));
    EXPECT_GT(whole->frames(), 0);
  }
}

TEST(WidebandRobustness, RecoversFromAFrameCutShortAtAnyByte) {
  for (const WidebandKind& kind : WidebandKind::all) {
    const MeterStream meter = goodStream(kind);
    for (std::size_t cut = 1; cut < meter.frame.size(); ++cut) {
      SCOPED_TRACE(std::string(kind.key) + " cut at " + std::to_string(cut));
      test::ManualClock clock;
      const auto decoder = Wideband::make(kind, "/dev/ttyUSB0", clock.clock());
      decoder->feed(meter.setup);
      decoder->feed(Bytes(meter.frame.begin(), meter.frame.begin() + static_cast<std::ptrdiff_t>(cut)));
      clock.advance(1.0);
      decoder->silence();
      for (int i = 0; i < 3; ++i) decoder->feed(meter.frame);
      EXPECT_TRUE(decoder->fresh());
      EXPECT_NEAR(decoder->afr().value_or(0), meter.afr, 1e-9);
      EXPECT_EQ(decoder->bufferedBytes(), 0u);
    }
  }
}

TEST(WidebandRobustness, FindsFramesThatFollowAByteLikeTheirFirst) {
  // Each frame's last byte equals the first byte of a frame (Zeitronix frames ending in 00, a
  // checksum that happens to be 5A or 80). Joining such a stream in the middle must still find
  // the frames: the byte that breaks one start may begin the next frame.
  Bytes zeitronix = zeitronixPacket(147);
  zeitronix.back() = 0x00;
  Bytes techEdge = techEdgeFrame(0x1000);
  techEdge[3] = static_cast<std::uint8_t>(techEdge[3] + techEdge[27] - 0x5A);  // same sum, checksum 5A
  techEdge[27] = 0x5A;
  Bytes ecotrons = ecotronsLambda(1000);
  ecotrons[8] = static_cast<std::uint8_t>(ecotrons[8] + 0x80 - ecotrons.back());  // checksum 80
  ecotrons.back() = 0x80;
  const std::vector<std::pair<WidebandKind, Bytes>> cases = {
      {WidebandKind::zeitronix, zeitronix}, {WidebandKind::techedge, techEdge}, {WidebandKind::ecotrons, ecotrons}};
  for (const auto& [kind, frame] : cases) {
    SCOPED_TRACE(std::string(kind.key));
    const auto decoder = Wideband::make(kind, "/dev/ttyUSB0");
    decoder->feed(Bytes(frame.begin() + 5, frame.end()) + repeated(frame, 4));
    EXPECT_EQ(decoder->frames(), 4);
    EXPECT_EQ(decoder->goodFrames(), 4);
    EXPECT_NEAR(decoder->afr().value_or(0), 14.7, 1e-9);
  }
}

TEST(WidebandRobustness, AMegabyteOfNoiseInOneFeed) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes noise(1 << 20);
  for (auto& b : noise) b = static_cast<std::uint8_t>(byte(random));
  const Bytes lines = repeated(ascii("x"), 1 << 20);  // text that never ends a line
  for (const WidebandKind& kind : WidebandKind::all) {
    SCOPED_TRACE(std::string(kind.key));
    const auto decoder = Wideband::make(kind, "/dev/ttyUSB0");
    decoder->feed(noise);
    expectSane(*decoder);
    decoder->feed(lines);
    expectSane(*decoder);
    decoder->feed(repeated(Bytes{0x80}, 20000));  // starts of packets and nothing else
    expectSane(*decoder);
  }
}

}  // namespace
}  // namespace vantrel

// What the meters send: the serial wideband decoders, the LM-1 stream, CAN frame lines, an slcan
// adapter's lines, and the oil gauge's "aux-gauge.txt".

#include <cmath>

#include "FuzzTarget.h"
#include "link/CANFrame.h"
#include "meters/LM1Parser.h"
#include "meters/SerialWideband.h"
#include "meters/SlcanAdapter.h"
#include "meters/Wideband.h"
#include "meters/WidebandKind.h"
#include "platform/LogText.h"
#include "settings/AuxGauge.h"
#include "support/QuietLink.h"
#include "support/WidebandFrames.h"

namespace vantrel::fuzz {
namespace {

using namespace std::literals;

// ---- Every serial wideband decoder over the same bytes ------------------------------------------

void widebands(Input input) {
  for (const WidebandKind& kind : WidebandKind::all) {
    // Each kind gets a fresh decoder, so no bytes or counts carry over from the one before. The
    // clock stands still at 100.0, which keeps the time the same on every run of an input.
    const auto decoder = Wideband::make(kind, "fuzz", [] { return 100.0; });
    inPieces(input, [&](Input piece) {
      decoder->feed(piece);
      // The limit is checked after each piece, because a buffer that outgrew it for a while could
      // be small again by the end.
      check(decoder->bufferedBytes() <= SerialWideband::bufferLimit, "a decoder holds at most its buffer limit");
    });
    decoder->pollRequest(101);
    check(decoder->goodFrames() <= decoder->frames(), "good frames are frames");
    // This holds in one direction only: a decoder that is not good may still have either value.
    if (decoder->good()) check(decoder->afr() && decoder->lambda(), "a good reading has AFR and lambda");
  }
}

std::vector<Bytes> widebandSeeds() {
  using namespace test::WidebandFrames;
  std::vector<Bytes> seeds;
  for (const WidebandKind& kind : WidebandKind::all) {
    const MeterStream stream = goodStream(kind);
    // The setup bytes go once, ahead of three copies of the frame, so the seed also crosses from
    // one frame into the next.
    seeds.push_back(stream.setup + repeated(stream.frame, 3));
  }
  seeds.push_back(mtsPacket(mtsSensor(0, 500) + mtsAux(300) + mtsAux(700)));
  // Frames of three different formats follow each other, so each decoder that knows one of them
  // also meets foreign bytes.
  seeds.push_back(techEdgeFrame(0x1000, 3, 0, 1) + ecotronsLambda(987, 400) + zeitronixPacket(200));
  return seeds;
}

const Registration widebandRegistration{{"wideband", "meters", widebands, widebandSeeds}};

// ---- The LM-1 stream ----------------------------------------------------------------------------

void lm1Stream(Input input) {
  LM1Parser parser;
  inPieces(input, [&](Input piece) {
    parser.feed(piece);
    check(parser.bufferedBytes() < 512, "the parser holds less than 512 bytes");
  });
  if (parser.mtsWords()) {
    for (const int word : *parser.mtsWords()) check(word >= 0 && word <= 1023, "MTS words are 10 bits");
  }
  // The packet decoder also gets the raw input directly, whatever its length, and not just what
  // the parser passes on.
  LM1Parser::decodePacket(input);
}

std::vector<Bytes> lm1Seeds() {
  using namespace test::WidebandFrames;
  // The second and third seeds mix LM-1 and MTS packets in opposite orders.
  return {repeated(simLM1Packet(147, 14.7), 3), lm1Packet(1, 400) + mtsPacket(mtsSensor(0, 500) + mtsAux(1023)),
          mtsPacket(mtsSensor(2, 0), false) + lm1Packet(0, 8191, 255)};
}

const Registration lm1Registration{{"lm1", "meters", lm1Stream, lm1Seeds}};

// ---- CAN frame lines: a frame read writes the line it was read from, canonically ---------------

void canLines(Input input) {
  for (const std::string_view line : splitLines(text(input))) {
    const auto frame = CANFrame::parse(line);
    if (!frame) continue;
    check(frame->data.size() <= 8, "a CAN frame holds 8 bytes");
    // The frame's own line is parsed again rather than compared with the input, whose extra blanks
    // and leading zeros, as in "1234  00000180x 0", line() need not repeat. A line that fails to
    // parse yields nothing and so fails the comparison too.
    check(CANFrame::parse(frame->line()) == frame, "a frame reads back from its line");
  }
}

std::vector<Bytes> canSeeds() {
  // The last frame takes the largest 32-bit number, the highest 11-bit identifier and a full eight
  // bytes; the middle one has no data.
  const CANFrame frames[] = {{1234, 0x140, false, {0x01, 0xA2}}, {0, 0x180, true, {}}, {4294967295u, 0x7FF, false, Bytes(8, 0xFF)}};
  std::string text;
  for (const CANFrame& frame : frames) text += frame.line() + "\n";
  return {bytes(text), bytes("1234  00000180x 0\n17 05A 1 zz\n")};
}

const Registration canRegistration{{"can-lines", "meters", canLines, canSeeds}};

// ---- slcan adapters' lines: frames of at most 8 bytes, queues bounded ----------------------------

// The identifier's range is not checked: the reader takes what its digits say ("tFFF0").
void checkFrame(const CANFrame& frame) { check(frame.data.size() <= 8, "a CAN frame holds 8 bytes"); }

void slcanLines(Input input) {
  for (const std::string_view line : splitLines(text(input))) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (const auto frame = SlcanAdapter::parseFrameLine(bytes)) checkFrame(*frame);
  }
  // The adapter's own intake, as its link's reader thread hands it the bytes.
  auto link = std::make_unique<test::QuietLink>();
  // The reference is taken before the move below empties the pointer. The adapter then owns the
  // link, so the reference is good only while the adapter lives.
  const test::QuietLink& device = *link;
  SlcanAdapter adapter(std::move(link), "fuzz");
  inPieces(input, [&](Input piece) { device.deliver(Bytes(piece.begin(), piece.end())); });
  std::size_t frames = 0;
  // All pieces are delivered before the first receive, so the queue has to keep its bound with
  // nobody draining it. The loop ends at the first empty result.
  while (const auto frame = adapter.receive(0)) {
    checkFrame(*frame);
    // The count goes up before the comparison, so exactly maxFrames frames pass and one more
    // fails.
    check(++frames <= SlcanAdapter::maxFrames, "the frame queue is bounded");
  }
  adapter.shutdown();
}

std::vector<Bytes> slcanSeeds() {
  // Among the lines are "t7FF2A2B", which announces two bytes but has three digits, "t0003", which
  // announces three and has none, and "t1409...", whose length of 9 is over the limit. The last
  // seed needs its sv suffix, as a plain literal would end at the first zero byte.
  return {bytes("t1408010203040506070800FF\rT1FFFFFFF0\r\rV1013\r\a\rt7FF2A2B\n"),
          bytes("t5A01FF\rt0003\rT123456789\rtxyz\rt14091122334455667788\r"),
          // Found by a check of the identifier's width, which the reader leaves to the frame's users.
          bytes("t5A01FF\rt003\0\0\0\0" "3456789\rtxyz\rt8003579841920488455539\r"sv)};
}

const Registration slcanRegistration{{"slcan-lines", "meters", slcanLines, slcanSeeds}};

// ---- aux-gauge.txt ---------------------------------------------------------------------------------

void auxGauge(Input input) {
  const AuxGauge::Parsed parsed = AuxGauge::parse(text(input));
  check(parsed.wordOffset >= 0, "the word offset is 0 or more");
  for (const AuxChannel& channel : parsed.channels) {
    // The range may run downwards, with lo above hi; equal ends fail because they span nothing.
    check(!channel.key.empty() && channel.word >= 0 && std::isfinite(channel.lo) && std::isfinite(channel.hi) &&
              channel.lo != channel.hi,
          "a channel has a key, a word and a range");
  }
  // The checks above bound the word and the offset from below only, so against these four words a
  // channel can point past the end of the array. The decoded result is not examined.
  const int words[] = {0, 1023, 512, 7};
  AuxGauge::decode(words, parsed.channels, parsed.wordOffset);
}

std::vector<Bytes> auxGaugeSeeds() {
  return {bytes(AuxGauge::defaultText()), bytes("word_offset = 2\ndevice=MTX-D\n oil_psi | 0 | 0 | 150 | Oil | psi \nx||1|2|3|4|5\n")};
}

const Registration auxGaugeRegistration{{"aux-gauge", "meters", auxGauge, auxGaugeSeeds}};

}  // namespace
}  // namespace vantrel::fuzz

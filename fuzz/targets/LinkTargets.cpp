// What the cable sends, and "poll-tiers.txt".

#include <memory>

#include "FuzzTarget.h"
#include "link/CANFrame.h"
#include "link/OpenPort.h"
#include "link/PollTiers.h"
#include "platform/LogText.h"
#include "support/OpenportFrames.h"
#include "support/QuietLink.h"

namespace vantrel::fuzz {
namespace {

// ---- The Openport receive stream ----------------------------------------------------------------

void openportStream(Input input) {
  // The input reaches the cable through the receive() calls below, not through this link.
  OpenPort cable(std::make_shared<test::QuietLink>());
  // A traced line is "< " and the line, whose every byte may become a 3-byte replacement character.
  cable.setTrace([](const std::string& line) { check(line.size() <= 3 * OpenPort::maxLineBytes + 2, "lines capped"); });
  // Both callbacks are set before the first byte goes in, so their checks cover the whole stream.
  cable.setOnRawFrame([](const CANFrame& frame) { check(frame.data.size() <= 8, "a CAN frame holds 8 bytes"); });
  // The count lives outside the lambda, so each piece is compared with the one before it; a piece
  // without a resync leaves it equal.
  std::uint64_t resyncs = 0;
  inPieces(input, [&](Input piece) {
    cable.receive(piece);
    check(cable.resyncs() >= resyncs, "resyncs only count up");
    resyncs = cable.resyncs();
  });
}

std::vector<Bytes> openportSeeds() {
  using namespace test::OpenportFrames;
  // Text replies stand before and after the binary messages, so the reader has to change over in
  // both directions.
  const std::string replies = "ari main code version : 1.17.4877\r\naro 3\r\nare 7 4\r\n" + message(6, 0x10, 0x7E0, {}) +
                              iso15765Reply(0x7E8, {0xE8, 0xA6, 0x2A, 0x90, 0x40, 0x97}) +
                              iso15765Reply(0x7E8, Bytes(150, 0x55), 70) + "aro 4\r\n";
  // The three raw frames hold eight bytes, none and one.
  const std::string tap = rawFrame({1000, 0x140, false, {1, 2, 3, 4, 5, 6, 7, 8}}) + rawFrame({2000, 0x180, true, {}}) +
                          rawFrame({3000, 0x5A, false, {0xFF}});
  // The last seed is damaged on purpose: stray letters surround the raw frames, and substr(3) cuts
  // "ari" off the first reply so that it starts in the middle.
  return {bytes(replies), bytes(tap), bytes("ax" + tap + "zz" + replies.substr(3))};
}

const Registration openportRegistration{{"openport-stream", "link", openportStream, openportSeeds}};

// ---- poll-tiers.txt ------------------------------------------------------------------------------

void pollTiers(Input input) {
  for (const std::string& key : PollTiers::parse(text(input))) {
    // Trimming a key again must change nothing: "coolant" from the seed's first line passes, while
    // "coolant " or "coolant #" would fail.
    check(!key.empty() && key.find('#') == std::string::npos && LogText::trimmedBlanks(key) == key,
          "keys are trimmed and free of comments");
  }
}

std::vector<Bytes> pollTierSeeds() { return {bytes(PollTiers::defaultText()), bytes("  coolant # slow\r\n\n#all\nbaro")}; }

const Registration pollTierRegistration{{"poll-tiers", "link", pollTiers, pollTierSeeds}};

}  // namespace
}  // namespace vantrel::fuzz

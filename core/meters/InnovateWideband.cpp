/*
 * Decodes two packet forms from one serial stream, told apart by their first byte. `parse` skips a
 * byte that starts neither, which is how it finds its place in the stream. `parseMTS` and
 * `parseLM1` test the bit patterns of what follows, then pass a function number and a value to
 * `report`, which makes a reading or a fault text of them. An MTS data packet also leaves its
 * words in `mtsWords_`, whether or not a wideband is among them.
 */
#include "meters/InnovateWideband.h"

#include <algorithm>
#include <limits>

#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr std::size_t mtsMaxWords = 64;
constexpr int minMultiplier = 50;  // below this the pair is not a wideband's first word
constexpr int lm1PacketBytes = 16;

bool topBitSet(std::uint8_t byte) { return (byte & 0x80) != 0; }

/// The 13-bit lambda or status value of a sensor from its second word.
int sensorValue(std::uint8_t high, std::uint8_t low) { return ((high & 0x3F) << 7) | (low & 0x7F); }

}  // namespace

InnovateWideband::InnovateWideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::innovate, std::move(port), std::move(clock)),
      mtsAt_(-std::numeric_limits<double>::infinity()) {}

std::string InnovateWideband::name() const {
  return sensors_ < 2 ? meterName_ : meterName_ + " x" + std::to_string(sensors_);
}

std::string InnovateWideband::description() const {
  return "Innovate wideband on " + port() + " @ 19200 8N1 (the LM-1's packet, or any MTS box's)";
}

ParseStep InnovateWideband::parse(ByteCursor& cursor) {
  const auto a = cursor.next();
  if (!a) return ParseStep::needMoreBytes;
  // This form needs bits 5 and 1 set and the next needs both clear, so no byte fits both tests.
  if ((*a & 0xA6) == 0xA2) return parseMTS(cursor, *a);
  if ((*a & 0xA2) == 0x80) return parseLM1(cursor, *a);
  return ParseStep::consumed;
}

ParseStep InnovateWideband::parseMTS(ByteCursor& cursor, std::uint8_t a) {
  const std::size_t afterHeader = cursor.position;  // one byte past a
  const auto b = cursor.next();
  if (!b) return ParseStep::needMoreBytes;
  if (!topBitSet(*b)) return ParseStep::consumed;
  // The count has eight bits, the highest from `a`. B2 84 announces 4 words, so 8 payload bytes.
  const std::size_t words = static_cast<std::size_t>(((a & 0x01) << 7) | (*b & 0x7F));
  if (words == 0 || words > mtsMaxWords) return ParseStep::consumed;
  // A payload byte with its top bit set proves this no packet; looking at what has come so far
  // gives that answer without waiting for the rest, and a real header inside is found next.
  const std::size_t length = 2 * words;
  const std::size_t available = std::min(length, cursor.remaining());
  for (std::size_t i = 0; i < available; ++i) {
    if (topBitSet(cursor.bytes[cursor.position + i])) {
      // Going back to just after `a` lets `b` and the bytes behind it be tried as the start of a
      // packet.
      cursor.position = afterHeader;
      return ParseStep::consumed;
    }
  }
  const auto payload = cursor.take(length);
  if (!payload) return ParseStep::needMoreBytes;
  // The payload is already taken, so such a packet is skipped whole and its contents are not tried
  // as headers.
  if ((a & 0x10) == 0) return ParseStep::consumed;  // not a data packet

  countFrame();
  if (!mtsWords_) mtsWords_.emplace();
  mtsWords_->resize(words);
  for (std::size_t i = 0; i < words; ++i) (*mtsWords_)[i] = mtsWord((*payload)[2 * i], (*payload)[2 * i + 1]);
  mtsAt_ = now();

  // Zero sensors still leaves the words and their time updated above; the fault tells the user why
  // no lambda appears.
  sensors_ = reportSensors(*payload);
  if (sensors_ == 0) {
    ++mtsPackets_;
    fault("MTS packets on this cable - no wideband in them (the MTX-D?)");
  }
  return ParseStep::consumed;
}

int InnovateWideband::reportSensors(std::span<const std::uint8_t> payload) {
  int found = 0;
  std::size_t i = 0;
  while (i + 1 < payload.size()) {
    const std::uint8_t x = payload[i];
    const std::uint8_t y = payload[i + 1];
    if ((x & 0xE2) == 0x42 && y < 0x80) {
      // A sensor fills two words, so a first word at the very end has no partner and ends the
      // search.
      if (i + 3 >= payload.size()) break;
      const std::uint8_t z = payload[i + 2];
      const std::uint8_t w = payload[i + 3];
      // The high bit comes from `x` and the lowest bit of `y` is left out: 43 13 gives 128 + 18 =
      // 146.
      const int multiplier = ((x & 0x01) << 7) | (y & 0x7E);
      const int function = (x >> 2) & 0x07;
      const int value = sensorValue(z, w);
      // An O2 or warm-up figure above 100 % is a pair of aux words that happens to look like one.
      const bool implausible = (function == 1 || function == 4) && value > 1000;
      if (z < 0x40 && w < 0x80 && multiplier >= minMultiplier && !implausible) {
        // The first sensor supplies the reading; further ones are counted for the name.
        if (found == 0) {
          meterName_ = "Innovate";
          report(function, value);
        }
        ++found;
        i += 4;
        continue;
      }
    }
    // Moves on by one word, not two, so a sensor starting at the very next word is still found.
    i += 2;
  }
  return found;
}

ParseStep InnovateWideband::parseLM1(ByteCursor& cursor, std::uint8_t a) {
  const auto b = cursor.next();
  if (!b) return ParseStep::needMoreBytes;
  if (topBitSet(*b)) return ParseStep::consumed;
  // The first two bytes are already read, which leaves 14; of these the first two hold the
  // sensor's value.
  const auto p = cursor.take(lm1PacketBytes - 2);
  if (!p) return ParseStep::needMoreBytes;
  // `b` needs no mask, since its top bit was found clear above.
  const int multiplier = ((a & 0x01) << 7) | *b;
  if (multiplier < minMultiplier || (*p)[0] >= 0x40 || topBitSet((*p)[1])) return ParseStep::consumed;
  countFrame();
  meterName_ = "LM-1";
  sensors_ = 1;
  report((a >> 2) & 0x07, sensorValue((*p)[0], (*p)[1]));
  return ParseStep::consumed;
}

// Function 0 with a value above 0 is the one case that gives a reading; the others end in a fault
// text.
void InnovateWideband::report(int function, int value) {
  switch (function) {
    case 0:
      if (value == 0) {
        fault("lambda at the bottom of the scale (0.500): between states, not a reading");
      } else {
        // The value counts thousandths above 0.500, so 500 means lambda 1.000.
        const double lambda = (value + 500) / 1000.0;
        gotReading(lambda, Wideband::stoich * lambda);
      }
      return;
    case 1:
      // The value is in tenths of a percent: 209 shows as 20.9 %.
      fault("reading O2: " + fixedText(1, value / 10.0) + " %");
      return;
    case 2:
      fault("free-air calibration running");
      return;
    case 3:
      fault("needs a free-air calibration");
      return;
    case 4:
      // Also tenths, but whole percent are shown and the rest is cut off: 455 gives 45 %.
      fault("warming up, " + std::to_string(value / 10) + " %");
      return;
    case 5:
      fault("heater calibration, " + std::to_string(value));
      return;
    case 6:
      fault("error code " + std::to_string(value));
      return;
    default:
      fault("status " + std::to_string(function));
      return;
  }
}

}  // namespace vantrel

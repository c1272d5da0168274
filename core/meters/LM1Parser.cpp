#include "meters/LM1Parser.h"

#include <algorithm>

#include "meters/Wideband.h"

namespace vantrel {
namespace {

constexpr std::size_t lm1PacketBytes = 16;
constexpr std::size_t shortestPacket = 6;

bool topBitSet(std::uint8_t byte) { return (byte & 0x80) != 0; }

/// A 10-bit word from its two bytes.
int word10(std::uint8_t high, std::uint8_t low) { return ((high & 0x07) << 7) | (low & 0x7F); }

}  // namespace

std::vector<LM1Reading> LM1Parser::feed(std::span<const std::uint8_t> bytes) {
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  std::vector<LM1Reading> readings;
  const std::size_t total = buf_.size();
  const auto firstTopBit = [&](std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(
        std::find_if(buf_.begin() + static_cast<std::ptrdiff_t>(from), buf_.begin() + static_cast<std::ptrdiff_t>(to),
                     topBitSet) -
        buf_.begin());
  };

  std::size_t pos = 0;
  while (pos < total) {
    pos = firstTopBit(pos, total);
    if (total - pos < 2) break;  // no header at all (pos == total), or a header's first byte only
    const std::uint8_t a = buf_[pos];
    const std::uint8_t b = buf_[pos + 1];
    const std::size_t available = total - pos;

    if (topBitSet(b) && (a & 0xB2) == 0xB2) {
      const std::size_t words = static_cast<std::size_t>(((a & 0x01) << 7) | (b & 0x7F));
      const std::size_t length = 2 * words + 2;
      // A top bit inside proves this no packet; what has come so far is enough to tell.
      if (firstTopBit(pos + 2, pos + std::min(length, available)) < pos + std::min(length, available)) {
        pos += 2;
        continue;
      }
      if (available < length) break;
      ++foreign_;
      if (!mtsWords_) mtsWords_.emplace();
      mtsWords_->resize(words);
      for (std::size_t i = 0; i < words; ++i) (*mtsWords_)[i] = word10(buf_[pos + 2 + 2 * i], buf_[pos + 3 + 2 * i]);
      pos += length;
      continue;
    }
    if (topBitSet(b) || (a & 0x22) != 0) {
      ++pos;
      continue;
    }

    // An LM-1 packet: it ends at the next header among its bytes 2 to 15, else after byte 15.
    const std::size_t searchEnd = pos + std::min(lm1PacketBytes, available);
    std::size_t end = firstTopBit(pos + 2, searchEnd) - pos;
    if (pos + end == searchEnd) {
      if (available < lm1PacketBytes) break;  // it may not be complete yet
      end = lm1PacketBytes;
    }
    const auto packet = std::span<const std::uint8_t>(buf_).subspan(pos, end);
    pos += end;
    if (auto reading = decodePacket(packet)) readings.push_back(std::move(*reading));
  }
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, total)));
  return readings;
}

std::optional<LM1Reading> LM1Parser::decodePacket(std::span<const std::uint8_t> p) {
  if (p.size() < shortestPacket) return std::nullopt;
  LM1Reading reading;
  reading.state = static_cast<LM1Reading::State>((p[0] >> 2) & 0x07);
  const int multiplier = ((p[0] & 0x01) << 7) | (p[1] & 0x7F);
  reading.stoich = multiplier / 10.0;
  reading.rawL = ((p[2] & 0x3F) << 7) | (p[3] & 0x7F);
  if (reading.state == LM1Reading::State::ok) {
    reading.lambda = (reading.rawL + 500) / 1000.0;
    reading.afr = Wideband::stoich * *reading.lambda;
  }
  const int batteryWord = word10(p[4], p[5]);
  reading.batteryVolts = ((p[4] >> 3) & 0x07) * (batteryWord * 5.0) / 1023;
  if (p.size() >= 8) {
    const std::size_t inputs = (p.size() - 8) / 2 + 1;
    for (std::size_t i = 0; i < inputs; ++i) reading.aux.push_back(word10(p[6 + 2 * i], p[7 + 2 * i]) * 5.0 / 1023);
  }
  return reading;
}

}  // namespace vantrel

#include "meters/LM1Parser.h"

#include <algorithm>

#include "meters/InnovateWideband.h"

namespace vantrel {
namespace {

constexpr std::size_t lm1PacketBytes = 16;
constexpr std::size_t shortestPacket = 6;

bool topBitSet(std::uint8_t byte) { return (byte & 0x80) != 0; }

/// Index of the first byte with its top bit set (a header) in bytes [from, to), else `to`.
std::size_t firstHeader(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
  while (from < to && !topBitSet(bytes[from])) ++from;
  return from;
}

}  // namespace

std::vector<LM1Reading> LM1Parser::feed(std::span<const std::uint8_t> bytes) {
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  std::vector<LM1Reading> readings;
  std::size_t pos = 0;
  while (true) {
    pos = firstHeader(buf_, pos, buf_.size());
    const auto rest = std::span<const std::uint8_t>(buf_).subspan(pos);
    if (rest.size() < 2) break;  // nothing left, or a header's first byte only
    const std::uint8_t a = rest[0];
    const std::uint8_t b = rest[1];
    std::optional<std::size_t> used = 1;
    if (topBitSet(b) && (a & 0xB2) == 0xB2) {
      used = takeMTS(rest);
    } else if (!topBitSet(b) && (a & 0x22) == 0) {
      used = takeLM1(rest, readings);
    }
    if (!used) break;
    pos += *used;
  }
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos));
  return readings;
}

std::optional<std::size_t> LM1Parser::takeMTS(std::span<const std::uint8_t> rest) {
  const std::size_t words = static_cast<std::size_t>(((rest[0] & 0x01) << 7) | (rest[1] & 0x7F));
  const std::size_t length = 2 * words + 2;
  // A top bit inside proves this no packet; what has come so far is enough to tell.
  const std::size_t seen = std::min(length, rest.size());
  if (firstHeader(rest, 2, seen) < seen) return 2;
  if (rest.size() < length) return std::nullopt;
  ++foreign_;
  if (!mtsWords_) mtsWords_.emplace();
  mtsWords_->resize(words);
  for (std::size_t i = 0; i < words; ++i) (*mtsWords_)[i] = InnovateWideband::mtsWord(rest[2 + 2 * i], rest[3 + 2 * i]);
  return length;
}

std::optional<std::size_t> LM1Parser::takeLM1(std::span<const std::uint8_t> rest, std::vector<LM1Reading>& readings) {
  // The packet ends at the next header among its bytes 2 to 15, else after byte 15.
  const std::size_t seen = std::min(lm1PacketBytes, rest.size());
  std::size_t end = firstHeader(rest, 2, seen);
  if (end == seen) {
    if (rest.size() < lm1PacketBytes) return std::nullopt;  // it may not be complete yet
    end = lm1PacketBytes;
  }
  if (auto reading = decodePacket(rest.first(end))) readings.push_back(std::move(*reading));
  return end;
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
  const int batteryWord = InnovateWideband::mtsWord(p[4], p[5]);
  reading.batteryVolts = ((p[4] >> 3) & 0x07) * (batteryWord * 5.0) / 1023;
  if (p.size() >= 8) {
    const std::size_t inputs = (p.size() - 8) / 2 + 1;
    for (std::size_t i = 0; i < inputs; ++i) {
      reading.aux.push_back(InnovateWideband::mtsWord(p[6 + 2 * i], p[7 + 2 * i]) * 5.0 / 1023);
    }
  }
  return reading;
}

}  // namespace vantrel

/*
 * Asks a controller for lambda over a serial line and decodes its framed replies. `pollRequest`
 * sends when `wantAsk_` is set and clears it, and `onSilence` sets it again once the last request
 * is old enough. `parse` checks a frame's length and sum before `readData` turns it into a reading
 * or a fault.
 */
#include "meters/EcotronsWideband.h"

#include <limits>
#include <numeric>

#include "link/CANFrame.h"
#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr std::uint8_t header[] = {0x80, 0x8F, 0xEA};
constexpr std::uint8_t dataReply = 0xE5;
constexpr std::uint8_t lambdaBlock = 0x0D;
// `readData` looks at the first two bytes without a size check and relies on this minimum.
constexpr std::size_t minData = 2;
constexpr std::size_t maxData = 64;

unsigned bigEndian16(std::uint8_t high, std::uint8_t low) { return (unsigned{high} << 8) | low; }

}  // namespace

EcotronsWideband::EcotronsWideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::ecotrons, std::move(port), std::move(clock)),
      askedAt_(-std::numeric_limits<double>::infinity()) {}

std::optional<std::vector<std::uint8_t>> EcotronsWideband::pollRequest(double now) {
  if (!wantAsk_) return std::nullopt;
  wantAsk_ = false;
  askedAt_ = now;
  return std::vector<std::uint8_t>(request.begin(), request.end());
}

void EcotronsWideband::onSilence() {
  if (now() - askedAt_ >= askInterval) wantAsk_ = true;
}

ParseStep EcotronsWideband::parse(ByteCursor& cursor) {
  if (const auto end = cursor.readHeader(header)) return *end;
  const auto length = cursor.next();
  if (!length) return ParseStep::needMoreBytes;
  if (*length < minData || *length > maxData) return ParseStep::consumed;
  const auto data = cursor.take(*length);
  const auto checksum = cursor.next();
  if (!data || !checksum) return ParseStep::needMoreBytes;
  const unsigned headerSum = std::accumulate(std::begin(header), std::end(header), 0u);
  const unsigned sum = std::accumulate(data->begin(), data->end(), headerSum + *length);
  // The checksum is the low byte of the sum of header, length and data. For the request's own
  // bytes that is 1F9 + 03 + 9C + 0D + 00 = 2A5, so A5.
  if ((sum & 0xFF) == *checksum) readData(*data);
  return ParseStep::consumed;
}

void EcotronsWideband::readData(std::span<const std::uint8_t> data) {
  if (data[0] != dataReply) {
    countFrame();
    fault("the ALM refused the request (" + spacedHex(data.first(1)) + ")");
    return;
  }
  if (data[1] != lambdaBlock || data.size() < 6) return;  // a reply to something we never ask

  countFrame();
  // Thousandths of lambda: 03 E8 is 1000, so 1.000.
  const double lambda = bigEndian16(data[2], data[3]) / 1000.0;
  std::string note;
  if (data.size() >= 16) {
    // AF 00 is 44800, which gives 1050.02 - 273, about 777 C.
    const double celsius = bigEndian16(data[12], data[13]) * 0.023438 - 273;
    note = "sensor " + fixedText(0, celsius) + " C";
  }
  // Both limits count as readings.
  if (lambda >= 0.5 && lambda <= 2.0) {
    gotReading(lambda, Wideband::stoich * lambda, note);
  } else {
    fault("lambda " + fixedText(3, lambda) + (note.empty() ? "" : ", " + note) + ": no reading");
  }
}

}  // namespace vantrel

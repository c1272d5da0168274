/*
 * Decodes 28-byte frames that start with 5A A5 and pass on a lambda reading or a fault. A frame
 * goes through header, length and checksum in turn, and only then counts as received. Its heater
 * and sensor states are judged before its lambda word, so a word sent by a cold or broken sensor
 * never becomes a reading.
 */
#include "meters/TechEdgeWideband.h"

#include <numeric>

#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr std::uint8_t header[] = {0x5A, 0xA5};
constexpr std::size_t frameBytes = 28;

/// Why a frame's heater or sensor state gives no reading, or none when it may read.
const char* stateFault(int heater, int sensor) {
  // The heater is looked at first, so its fault hides whatever the sensor state says.
  switch (heater) {
    case 3:
      return "heater shorted";
    case 5:
      return "heater FET failure";
    case 4:
      return "heater open circuit: no sensor";
    default:
      break;
  }
  switch (sensor) {
    case 0:
      return "sensor off";
    case 1:
      return "looking for the sensor";
    case 2:
      return "sensor heating up";
    case 4:
      return "configuring";
    default:
      return nullptr;
  }
}

}  // namespace

TechEdgeWideband::TechEdgeWideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::techedge, std::move(port), std::move(clock)) {}

double TechEdgeWideband::lambda(std::uint16_t word) {
  // Two scales meet at 0x9000: word 0x1000 gives 0.5 + 4096 / 8192 = 1.0, 0x8FFF just under 5.0,
  // and 0x9000 exactly 5.0, from where each step is 1/128.
  return word < 0x9000 ? 0.5 + word / 8192.0 : 5.0 + (word - 0x9000) / 128.0;
}

ParseStep TechEdgeWideband::parse(ByteCursor& cursor) {
  const std::size_t start = cursor.position;
  if (const auto end = cursor.readHeader(header)) return *end;
  if (!cursor.take(frameBytes - 2)) return ParseStep::needMoreBytes;
  const auto frame = cursor.bytes.subspan(start, frameBytes);
  const unsigned sum = std::accumulate(frame.begin(), frame.end(), 0u);
  // The sum runs over all 28 bytes, header included, and its low byte must be FF. A frame that
  // fails is dropped without being counted or changing the reading.
  if ((sum & 0xFF) != 0xFF) return ParseStep::consumed;

  countFrame();
  if (const char* reason = stateFault(frame[26] & 0x07, frame[25] & 0x07)) {
    fault(reason);
    return ParseStep::consumed;
  }
  const double value = lambda(static_cast<std::uint16_t>((frame[5] << 8) | frame[6]));
  if (value >= 0.5 && value <= 2.0) {
    gotReading(value, Wideband::stoich * value);
  } else {
    fault("lambda " + fixedText(2, value) + ": free air");
  }
  return ParseStep::consumed;
}

}  // namespace vantrel

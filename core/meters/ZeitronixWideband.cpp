/*
 * Decodes one packet per call: once the start bytes are matched, the body is taken whole and its
 * first byte becomes either a reading or a fault.
 */
#include "meters/ZeitronixWideband.h"

namespace vantrel {
namespace {

constexpr std::uint8_t startBytes[] = {0x00, 0x01, 0x02};
constexpr std::size_t bodyBytes = 11;

}  // namespace

ZeitronixWideband::ZeitronixWideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::zeitronix, std::move(port), std::move(clock)) {}

ParseStep ZeitronixWideband::parse(ByteCursor& cursor) {
  if (const auto end = cursor.readHeader(startBytes)) return *end;
  const auto body = cursor.take(bodyBytes);
  if (!body) return ParseStep::needMoreBytes;
  const std::uint8_t afrByte = (*body)[0];
  // Counted before the AFR byte is judged, so a packet that gives no reading still counts as a
  // frame.
  countFrame();
  if (afrByte >= 95 && afrByte <= 210) {
    // Byte 147 gives AFR 14.7.
    const double afr = afrByte / 10.0;
    gotReading(afr / Wideband::stoich, afr);
  } else if (afrByte == 0) {
    fault("no reading yet (warming up?)");
  } else {
    fault("AFR byte " + std::to_string(afrByte) + " outside the meter's 9.5-21.0");
  }
  return ParseStep::consumed;
}

}  // namespace vantrel

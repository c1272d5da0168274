/*
 * Cuts PLX packets out of the byte stream and turns the first wideband record into a lambda
 * reading. Nothing is kept between calls of `parse`: an unfinished packet is read again from its
 * start byte when more bytes come, so a frame is counted and judged only once its stop byte is
 * seen.
 */
#include "meters/PLXWideband.h"

#include <optional>

#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr std::uint8_t startByte = 0x80;
constexpr std::uint8_t stopByte = 0x40;
constexpr std::uint8_t maxDataByte = 0x3F;
constexpr int recordBytes = 5;

}  // namespace

PLXWideband::PLXWideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::plx, std::move(port), std::move(clock)) {}

ParseStep PLXWideband::parse(ByteCursor& cursor) {
  const auto first = cursor.next();
  if (!first) return ParseStep::needMoreBytes;
  if (*first != startByte) return ParseStep::consumed;
  int records = 0;
  std::optional<double> lambda;
  while (true) {
    const std::size_t at = cursor.position;
    const auto byte = cursor.next();
    if (!byte) return ParseStep::needMoreBytes;
    if (*byte == stopByte) break;
    if (*byte == startByte) {
      // The packet starts again and nothing before counts: the next step takes it from here.
      cursor.position = at;
      return ParseStep::consumed;
    }
    if (*byte > maxDataByte) return ParseStep::consumed;
    std::uint8_t record[recordBytes] = {*byte};
    for (int i = 1; i < recordBytes; ++i) {
      const auto next = cursor.next();
      if (!next) return ParseStep::needMoreBytes;
      if (*next > maxDataByte) return ParseStep::consumed;
      record[i] = *next;
    }
    if (++records > maxRecords) return ParseStep::consumed;
    const bool wideband = record[0] == 0 && record[1] == 0;
    // Two 6-bit halves form the raw value, high half first: 1 and 56 give 120, and (120 / 3.75 +
    // 68) / 100 is lambda 1.00.
    if (wideband && !lambda) lambda = (((record[3] << 6) | record[4]) / 3.75 + 68) / 100;
  }

  // A start and a stop byte with no record between do not count as a frame.
  if (records == 0) return ParseStep::consumed;
  countFrame();
  if (!lambda) {
    fault("PLX chain without a wideband (" + std::to_string(records) + " module(s))");
  } else if (*lambda >= 0.5 && *lambda <= 2.0) {
    gotReading(*lambda, Wideband::stoich * *lambda);
  } else {
    fault("lambda " + fixedText(2, *lambda) + ": free air or no sensor");
  }
  return ParseStep::consumed;
}

}  // namespace vantrel

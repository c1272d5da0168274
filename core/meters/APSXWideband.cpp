#include "meters/APSXWideband.h"

#include <array>

namespace vantrel {
namespace {

/// The status of every byte outside the meter's range, made once: a stream of noise is a byte
/// per step and should cost no more than a copy.
const std::string& outOfRange(std::uint8_t byte) {
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> all;
    for (std::size_t b = 0; b < all.size(); ++b) all[b] = "byte " + std::to_string(b) + " outside 9.0-20.0 AFR";
    return all;
  }();
  return texts[byte];
}

}  // namespace

APSXWideband::APSXWideband(std::string port, UptimeClock clock)
    : APSXWideband(WidebandKind::apsx, std::move(port), std::move(clock)) {}

APSXWideband::APSXWideband(const WidebandKind& kind, std::string port, UptimeClock clock)
    : SerialWideband(kind, std::move(port), std::move(clock)) {}

void APSXWideband::parse(ByteCursor& cursor) {
  const std::uint8_t byte = cursor.next();
  if (byte < 90 || byte > 200) {
    fault(outOfRange(byte));
    return;
  }
  countFrame();
  const double afr = byte / 10.0;
  gotReading(afr / Wideband::stoich, afr);
}

}  // namespace vantrel

#include "meters/APSXWideband.h"

#include <array>

namespace vantrel {
namespace {

/// What one byte says, worked out once for all 256: noise brings a step per byte, which should
/// cost a look-up and a copy, not a division and a text.
struct ByteMeaning {
  bool reading = false;
  double afr = 0;
  double lambda = 0;
  std::string fault;
};

const std::array<ByteMeaning, 256>& meanings() {
  static const std::array<ByteMeaning, 256> table = [] {
    std::array<ByteMeaning, 256> all;
    for (int b = 0; b < 256; ++b) {
      ByteMeaning& meaning = all[static_cast<std::size_t>(b)];
      if (b >= 90 && b <= 200) {
        meaning.reading = true;
        meaning.afr = b / 10.0;
        meaning.lambda = meaning.afr / Wideband::stoich;
      } else {
        meaning.fault = "byte " + std::to_string(b) + " outside 9.0-20.0 AFR";
      }
    }
    return all;
  }();
  return table;
}

}  // namespace

APSXWideband::APSXWideband(std::string port, UptimeClock clock)
    : APSXWideband(WidebandKind::apsx, std::move(port), std::move(clock)) {}

APSXWideband::APSXWideband(const WidebandKind& kind, std::string port, UptimeClock clock)
    : SerialWideband(kind, std::move(port), std::move(clock)) {}

ParseStep APSXWideband::parse(ByteCursor& cursor) {
  const auto byte = cursor.next();
  if (!byte) return ParseStep::needMoreBytes;
  const ByteMeaning& meaning = meanings()[*byte];
  if (meaning.reading) {
    countFrame();
    gotReading(meaning.lambda, meaning.afr);
  } else {
    fault(meaning.fault);
  }
  return ParseStep::consumed;
}

}  // namespace vantrel

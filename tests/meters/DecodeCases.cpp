/*
 * Plays scripted byte streams into decoders and checks the state they end in. Each case gets its
 * own decoder and manual clock, so no reading, status or frame count carries over to the next.
 */
#include "DecodeCases.h"

#include <gtest/gtest.h>

#include "meters/SerialWideband.h"
#include "support/ManualClock.h"

namespace vantrel::test {
namespace {

// On a mismatch ASSERT_EQ returns from this helper alone: an empty `actual` is not dereferenced,
// and the caller goes on with its other checks.
void expectSame(const std::optional<double>& actual, const std::optional<double>& expected, const char* what) {
  ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
  if (expected) {
    EXPECT_NEAR(*actual, *expected, 1e-9) << what;
  }
}

}  // namespace

void expectDecodes(const WidebandKind& kind, const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(std::string(kind.key) + ": " + c.title);
    ManualClock clock;
    const auto decoder = Wideband::make(kind, "/dev/ttyUSB0", clock.clock());
    for (const auto& bytes : c.feeds) {
      decoder->feed(bytes);
      clock.advance(0.01);
    }
    expectSame(decoder->afr(), c.afr, "afr");
    expectSame(decoder->lambda(), c.lambda, "lambda");
    EXPECT_EQ(decoder->fresh(), c.valid);
    EXPECT_EQ(decoder->status(), c.status);
    EXPECT_EQ(decoder->frames(), c.frames);
    EXPECT_EQ(decoder->name(), c.name);
  }
}

}  // namespace vantrel::test

/*
 * Feeds bytes by hand to the decoders that Wideband::make builds and checks the counts, figures
 * and status they report. A decoder keeps its buffer, last figures and verdict from one feed to
 * the next, so the order of calls within a test matters. A ManualClock passed to make sets the
 * time that frames are stamped with, so age is tested without waiting. silence and askFailed take
 * back the verdict but leave the last AFR and lambda standing.
 */
#include "meters/SerialWideband.h"

#include <gtest/gtest.h>

#include "meters/AEMWideband.h"
#include "support/ManualClock.h"
#include "support/WidebandFrames.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;

TEST(SerialWideband, EveryKindDecodesASplitFrameOnceWhenItsLastByteArrives) {
  for (const WidebandKind& kind : WidebandKind::all) {
    const MeterStream stream = goodStream(kind);
    // What the decoder says of the frame fed whole: a cut anywhere must say the same.
    const auto whole = Wideband::make(kind, "/dev/ttyUSB0");
    whole->feed(stream.setup);
    whole->feed(stream.frame);
    ASSERT_TRUE(whole->good()) << kind.key;
    // Both parts hold at least one byte, so a frame of a single byte has no cut and skips this
    // loop.
    for (std::size_t cut = 1; cut < stream.frame.size(); ++cut) {
      SCOPED_TRACE(std::string(kind.key) + " cut at " + std::to_string(cut));
      test::ManualClock clock;
      const auto decoder = Wideband::make(kind, "/dev/ttyUSB0", clock.clock());
      decoder->feed(stream.setup);
      // Counted after the setup bytes, since a kind's setup may itself complete frames. None of
      // them may be good, as goodFrames must be 1 at the end.
      const auto framesBefore = decoder->frames();
      decoder->feed(Bytes(stream.frame.begin(), stream.frame.begin() + static_cast<std::ptrdiff_t>(cut)));
      EXPECT_EQ(decoder->frames(), framesBefore);
      EXPECT_FALSE(decoder->good());
      // The time moves between the two parts, so lastFrameAt shows that the stamp belongs to the
      // last byte and not the first.
      clock.advance(0.25);
      decoder->feed(Bytes(stream.frame.begin() + static_cast<std::ptrdiff_t>(cut), stream.frame.end()));
      EXPECT_EQ(decoder->frames(), framesBefore + 1);
      EXPECT_EQ(decoder->goodFrames(), 1);
      EXPECT_NEAR(decoder->afr().value_or(0), stream.afr, 1e-9);
      EXPECT_EQ(decoder->lambda(), whole->lambda());
      EXPECT_EQ(decoder->status(), whole->status());
      EXPECT_EQ(decoder->name(), whole->name());
      EXPECT_EQ(decoder->lastFrameAt(), clock.now());
      EXPECT_EQ(decoder->bufferedBytes(), 0u);
      // An empty feed must not count the finished frame again.
      decoder->feed(Bytes{});
      EXPECT_EQ(decoder->frames(), framesBefore + 1);
    }
  }
}

TEST(SerialWideband, AReadingIsFreshForHalfASecond) {
  test::ManualClock clock(50.0);
  const auto decoder = Wideband::make(WidebandKind::zeitronix, "/dev/ttyUSB0", clock.clock());
  decoder->feed(zeitronixPacket(147));
  EXPECT_EQ(decoder->lastFrameAt(), 50.0);
  clock.set(50.49);
  EXPECT_TRUE(decoder->fresh());
  // 50.5 - 50.0 is exactly the half second, and the limit itself is no longer fresh; 0.49 was.
  clock.set(50.5);
  EXPECT_FALSE(decoder->fresh());
  EXPECT_TRUE(decoder->good());  // still the last frame's verdict; only freshness ran out

  clock.set(51.0);
  decoder->feed(zeitronixPacket(0));  // a fault frame still stamps the meter alive
  EXPECT_EQ(decoder->lastFrameAt(), 51.0);
  // Stamped this very moment, yet not fresh: freshness needs a good last frame as well as a young
  // one.
  EXPECT_FALSE(decoder->fresh());
  EXPECT_EQ(decoder->afr(), 14.7);
}

TEST(SerialWideband, SilenceAndFailedRequestsSaySoAndKeepTheLastFigures) {
  test::ManualClock clock;
  const auto innovate = Wideband::make(WidebandKind::innovate, "/dev/ttyUSB1", clock.clock());
  innovate->silence();
  // Before any frame only the kind's name is known. Once a packet has been decoded, the same
  // message names the LM-1.
  EXPECT_EQ(innovate->status(), "no data from the Innovate on /dev/ttyUSB1");

  innovate->feed(simLM1Packet(147, 14.7));
  ASSERT_TRUE(innovate->fresh());
  // The clock has not moved since the feed, so freshness is lost through silence itself and not
  // through age.
  innovate->silence();
  EXPECT_FALSE(innovate->good());
  EXPECT_FALSE(innovate->fresh());
  EXPECT_EQ(innovate->status(), "no data from the LM-1 on /dev/ttyUSB1");
  EXPECT_NEAR(innovate->afr().value_or(0), 14.7, 1e-9);
  EXPECT_NEAR(innovate->lambda().value_or(0), 1.0, 1e-9);

  innovate->feed(simLM1Packet(147, 13.2));
  EXPECT_TRUE(innovate->fresh());
  EXPECT_EQ(innovate->status(), "ok");

  const auto ecotrons = Wideband::make(WidebandKind::ecotrons, "/dev/ttyUSB2", clock.clock());
  ecotrons->feed(ecotronsLambda(1000));
  // The reason is carried into the status as given.
  ecotrons->askFailed("serial port is closed");
  EXPECT_EQ(ecotrons->status(), "could not ask the Ecotrons: serial port is closed");
  EXPECT_FALSE(ecotrons->good());
  EXPECT_NEAR(ecotrons->afr().value_or(0), 14.7, 1e-9);
}

TEST(SerialWideband, AStreamThatNeverCompletesAFrameIsCutToItsLast256Bytes) {
  const auto decoder = Wideband::make(WidebandKind::aem, "/dev/ttyUSB0");
  decoder->feed(ascii(std::string(8000, 'a')));
  EXPECT_EQ(decoder->bufferedBytes(), 8000u);
  // 8000 + 192 is 8192, which is still kept whole. The next byte passes the limit and cuts the
  // buffer to 256, not back to 8192: 63 of the a's, the 192 b's and the c.
  decoder->feed(ascii(std::string(192, 'b')));
  EXPECT_EQ(decoder->bufferedBytes(), 8192u);
  decoder->feed(ascii("c"));
  EXPECT_EQ(decoder->bufferedBytes(), 256u);

  // The kept tail is still an over-long line, dropped whole at its end; it was no complete line to
  // skip, so the first real line after it is the one dropped as a possible fragment.
  decoder->feed(ascii("\n14.50\n14.70\n"));
  EXPECT_EQ(decoder->bufferedBytes(), 0u);
  // Of the two real lines only 14.70 counts, as 14.50 is the one dropped.
  EXPECT_EQ(decoder->frames(), 1);
  EXPECT_NEAR(decoder->afr().value_or(0), 14.7, 1e-9);

  // One feed far above the limit keeps the same bound.
  decoder->feed(ascii(std::string(100000, 'x')));
  EXPECT_EQ(decoder->bufferedBytes(), 256u);
}

}  // namespace
}  // namespace vantrel

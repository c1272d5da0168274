/*
 * Feeds byte streams to the AEM text decoder and checks the air/fuel ratio, lambda, validity,
 * status, frame count and meter name that come out. Most cases go through one shared table, where
 * a case can hold several feeds for one decoder. The decoder drops the first non-empty line after
 * a start, so the cases put a fragment ahead of the line under test. A separate test drives a
 * decoder by hand to show that a silence brings this dropping back.
 */
#include "meters/AEMWideband.h"

#include <gtest/gtest.h>

#include "DecodeCases.h"
#include "support/ManualClock.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using test::DecodeCase;

// Fills the ratio and lambda columns of cases in which no number has been accepted yet, as opposed
// to those that keep an earlier one.
constexpr std::nullopt_t none = std::nullopt;

/// The line as a whole stream: a fragment first, which the decoder drops after a start.
Bytes afterFragment(std::string_view lines) { return ascii(std::string("fragment\r\n") + std::string(lines)); }

// A number from 5.0 to 30.0 is taken as air/fuel ratio and one from 0.3 to 2.5 as lambda, the two
// linked by 14.7: lambda 2.5 gives 2.5 * 14.7 = 36.75. A value outside both ranges, a flag word or
// dashes count as a frame and clear validity, but leave the last good ratio in place. Lines with
// nothing to interpret change neither the count nor the status.
TEST(AEMWideband, TextLines) {
  // The two lengths sit on either side of the limit, which is inclusive and leaves out the line
  // end: 5 + 75 = 80 bytes are read, 5 + 76 = 81 are not.
  const std::string longLine = "14.50" + std::string(76, ' ');  // 81 bytes
  const std::string fullLine = "14.50" + std::string(75, ' ');  // 80 bytes
  test::expectDecodes(
      WidebandKind::aem,
      {
          {"AFR", {afterFragment("14.70\r\n")}, 14.7, 1.0, true, "ok", 1, "AEM (AFR)"},
          {"lambda", {afterFragment("1.000\r\n")}, 14.7, 1.0, true, "ok", 1, "AEM (lambda)"},
          {"lambda 2.5", {afterFragment("2.5\n")}, 36.75, 2.5, true, "ok", 1, "AEM (lambda)"},
          {"lambda at 0.3", {afterFragment("0.30\n")}, 14.7 * 0.3, 0.3, true, "ok", 1, "AEM (lambda)"},
          {"AFR at 5.0 and 30.0", {afterFragment("5.0\n30.0\n")}, 30.0, 30.0 / 14.7, true, "ok", 2, "AEM (AFR)"},
          {"3.0 lies between the ranges", {afterFragment("14.70\n3.0\n")}, 14.7, 1.0, false,
           "3.0 is no air/fuel reading", 2, "AEM (AFR)"},
          {"4.0 lies between the ranges", {afterFragment("4.0\n")}, none, none, false, "4.0 is no air/fuel reading", 1,
           "AEM"},
          {"31.0 is above them", {afterFragment("31.0\n")}, none, none, false, "31.0 is no air/fuel reading", 1, "AEM"},
          {"0.29 is below them", {afterFragment("0.29\n")}, none, none, false, "0.29 is no air/fuel reading", 1, "AEM"},
          {"a number without a point is ignored", {afterFragment("14\n")}, none, none, false,
           "waiting for the meter", 0, "AEM"},
          {"an exponent and a sign are numbers", {afterFragment("+1.47e1\n")}, 14.7, 1.0, true, "ok", 1, "AEM (AFR)"},
          {"a warm-up word", {afterFragment("14.70\n14.7 WARM\n")}, 14.7, 1.0, false, "gauge says WARM", 2,
           "AEM (AFR)"},
          {"an error word after a comma", {afterFragment("14.7,Err3\n")}, none, none, false, "gauge says Err3", 1,
           "AEM"},
          {"a sensor word after a semicolon and a tab", {afterFragment("1.02;\tNo-Sensor\n")}, none, none, false,
           "gauge says No-Sensor", 1, "AEM"},
          {"the first flag word counts", {afterFragment("1.02 ok nosensor fault\n")}, none, none, false,
           "gauge says nosensor", 1, "AEM"},
          {"four dashes", {afterFragment("14.70\n----\n")}, 14.7, 1.0, false,
           "gauge shows ---- (full lean or no sensor)", 2, "AEM (AFR)"},
          {"two dashes and more", {afterFragment("  -- LEAN \n")}, none, none, false,
           "gauge shows -- LEAN (full lean or no sensor)", 1, "AEM"},
          {"other words are ignored", {afterFragment("AEM UEGO\n-5\n")}, none, none, false, "waiting for the meter", 0,
           "AEM"},
          {"fields split at tabs and spaces", {afterFragment("\t13.20\tAFR\t\n")}, 13.2, 13.2 / 14.7, true, "ok", 1,
           "AEM (AFR)"},
          {"split over two feeds", {afterFragment("14."), ascii("70\r\n")}, 14.7, 1.0, true, "ok", 1, "AEM (AFR)"},
          {"an 80-byte line is read", {afterFragment(fullLine + "\n")}, 14.5, 14.5 / 14.7, true, "ok", 1, "AEM (AFR)"},
          {"an 81-byte line is dropped whole", {afterFragment(longLine + "\n")}, none, none, false,
           "waiting for the meter", 0, "AEM"},
          {"a control byte drops the line", {afterFragment("14.70\x01\n")}, none, none, false, "waiting for the meter",
           0, "AEM"},
          {"a byte 0x7F or above drops the line", {afterFragment("14.70\x7F\n14.\xC3\xA9\n")}, none, none, false,
           "waiting for the meter", 0, "AEM"},
          {"garbage between lines", {afterFragment("14.70\n\xFF\xFE\x02\n\n\r13.00\r\n")}, 13.0, 13.0 / 14.7, true,
           "ok", 2, "AEM (AFR)"},
          {"the first line after a start is dropped", {ascii("14.70\n")}, none, none, false, "waiting for the meter", 0,
           "AEM"},
          {"empty lines do not count as the first line", {ascii("\r\n\r\n14.70\n13.00\n")}, 13.0, 13.0 / 14.7, true,
           "ok", 1, "AEM (AFR)"},
      });
}

TEST(AEMWideband, DropsTheFirstLineAfterASilence) {
  test::ManualClock clock;
  AEMWideband decoder("/dev/ttyUSB0", clock.clock());
  EXPECT_TRUE(decoder.skipLine());
  // Both lines arrive in one feed: 14.70 is dropped and 13.50 becomes the first counted frame.
  decoder.feed(ascii("14.70\n13.50\n"));
  EXPECT_FALSE(decoder.skipLine());
  EXPECT_EQ(decoder.frames(), 1);

  decoder.silence();
  EXPECT_EQ(decoder.status(), "no data from the AEM (AFR) on /dev/ttyUSB0");
  EXPECT_TRUE(decoder.skipLine());
  // This line uses up the skip, so the count stays at 1 and the ratio at 13.5; the next line is
  // decoded again.
  decoder.feed(ascii("12.00\n"));
  EXPECT_EQ(decoder.frames(), 1);
  EXPECT_NEAR(decoder.afr().value_or(0), 13.5, 1e-9);
  decoder.feed(ascii("12.50\n"));
  EXPECT_EQ(decoder.frames(), 2);
  EXPECT_NEAR(decoder.afr().value_or(0), 12.5, 1e-9);
  EXPECT_EQ(decoder.status(), "ok");
}

}  // namespace
}  // namespace vantrel

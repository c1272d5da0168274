/*
 * Checks the simulated GPS at two levels: one frame built by navPVTFrame and read back with the
 * UBX parser, and a running source whose ticks replace the current fix. Ticks come in real time,
 * while the age of a fix is judged by the manual clock, so the test can hold the age at zero and
 * then move it right up to the limit.
 */
#include "sim/SimGPS.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "gps/GpsKeys.h"
#include "sim/SimEngine.h"
#include "support/ManualClock.h"
#include "support/Eventually.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::eventually;


TEST(SimGPS, NavPVTFrameDecodesToTheSimulatedFix) {
  UBX::Bytes frame = SimGPS::navPVTFrame(123456, 60);
  const auto frames = UBX::extractFrames(frame);
  ASSERT_EQ(frames.size(), 1u);
  const auto& payload = frames[0].payload;
  ASSERT_EQ(payload.size(), 92u);
  // Ground speed in whole mm/s, least significant byte first: 60 mph is 26822.4 mm/s, and the lost
  // 0.4 is why the decoded speed falls just short of 60.
  EXPECT_EQ(payload[60] | payload[61] << 8 | payload[62] << 16 | payload[63] << 24, 26822);

  const auto fix = UBX::Fix::fromNavPVT(frames[0].messageClass, frames[0].id, payload);
  ASSERT_TRUE(fix.has_value());
  EXPECT_EQ(fix->timeOfWeek, 123456u);
  EXPECT_NEAR(fix->groundSpeedMPH, 59.9992, 1e-4);
  EXPECT_EQ(fix->fixType, 3);
  EXPECT_EQ(fix->satellites, 14);
  EXPECT_DOUBLE_EQ(fix->latitude, 28.5);
  EXPECT_DOUBLE_EQ(fix->longitude, -81.6);
  EXPECT_NEAR(fix->elevationFeet, 98.4252, 1e-4);
  EXPECT_DOUBLE_EQ(fix->heading, 90);
  EXPECT_NEAR(fix->speedAccuracyMPH, 0.3, 0.01);
  EXPECT_EQ(fix->horizontalAccuracyM, 0);

  // Speeds the field cannot hold are pinned, never undefined.
  for (const double mph : {1e12, -1e12, std::nan("")}) {
    // Converting a double that the integer type cannot hold is undefined in C++, so such speeds
    // need a limit first; one complete frame must still come out.
    UBX::Bytes odd = SimGPS::navPVTFrame(0, mph);
    EXPECT_EQ(UBX::extractFrames(odd).size(), 1u) << mph;
  }
}

TEST(SimGPS, FreshAt25HzWhileRunningAndStaleTwoSecondsAfterStop) {
  test::ManualClock clock;
  SimGPS gps(std::make_shared<SimEngine>(), clock.clock());
  EXPECT_FALSE(gps.isFresh());
  EXPECT_FALSE(gps.linked());
  EXPECT_EQ(gps.status(), "GPS: starting");
  EXPECT_EQ(gps.currentRate(), 0);
  EXPECT_FALSE(gps.currentFix().has_value());

  ASSERT_TRUE(eventually([&] { return gps.currentFix().has_value(); }));
  EXPECT_TRUE(gps.isFresh());
  EXPECT_TRUE(gps.linked());
  EXPECT_EQ(gps.status(), "GPS: simulated");
  EXPECT_EQ(gps.currentRate(), 25);

  // Successive ticks advance the time of week by 40 ms.
  const std::uint32_t first = gps.currentFix()->timeOfWeek;
  ASSERT_TRUE(eventually([&] { return gps.currentFix()->timeOfWeek != first; }));
  // The poll may miss ticks, so the gap is a multiple of 40 ms and not necessarily 40.
  EXPECT_EQ((gps.currentFix()->timeOfWeek - first) % 40, 0u);

  GpsKeys::Values values;
  EXPECT_TRUE(GpsKeys::fill(&gps, values, true));
  EXPECT_EQ(values.at("gps_sats"), 14);
  EXPECT_TRUE(values.contains("gps_speed"));

  gps.stop();
  const auto kept = gps.currentFix();
  // Two and a half tick periods, enough for a timer left running to change the fix.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(gps.currentFix()->timeOfWeek, kept->timeOfWeek) << "a tick ran after stop";
  const double storedAt = clock.now();  // the clock never moved while ticks ran
  clock.set(storedAt + SimGPS::freshFor - 0.01);
  EXPECT_TRUE(gps.isFresh());
  // The limit itself counts as stale: fresh means an age strictly below freshFor.
  clock.set(storedAt + SimGPS::freshFor);
  EXPECT_FALSE(gps.isFresh());
  EXPECT_EQ(gps.status(), "GPS: starting");
  EXPECT_EQ(gps.currentRate(), 0);
  EXPECT_TRUE(gps.currentFix().has_value()) << "the last fix stays readable";
}

}  // namespace
}  // namespace vantrel

/*
 * Checks which named values a GPS fix yields, how long the fix counts as fresh, and how the values
 * are labelled and printed. The fill tests put fullFix() into a HeldGpsSource, change one thing
 * and compare the whole map, so a surplus key fails too. Freshness has two inputs, the source's
 * own flag and the age of the time of week kept by GpsFreshness, and one test chains them as
 * update() then fill(). Device names and the handshake answer are checked apart from any fix.
 */
#include "gps/GpsKeys.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gps/DragyDevice.h"
#include "gps/GpsFreshness.h"
#include "gps/GpsSource.h"
#include "support/CommaDecimalLocale.h"
#include "support/HeldGpsSource.h"

namespace vantrel {
namespace {

using test::HeldGpsSource;

// Sets a value for each key fill() can write, so a test only has to take away what it is about.
UBX::Fix fullFix() {
  UBX::Fix fix;
  fix.timeOfWeek = 302'418'040;
  fix.groundSpeedMPH = 61.25;
  fix.speedAccuracyMPH = 0.3;
  fix.satellites = 14;
  fix.fixType = 3;
  fix.latitude = 28.5;
  fix.longitude = -81.6;
  fix.elevationFeet = 98.4;
  fix.heading = 90;
  return fix;
}

TEST(GpsKeys, FillWritesWhatTheFixAndFreshnessAllow) {
  const GpsKeys::Values all = {{"gps_sats", 14},  {"gps_fix", 3},      {"gps_itow", 302'418'040},
                               {"gps_lat", 28.5}, {"gps_lon", -81.6},  {"gps_alt", 98.4},
                               {"gps_head", 90},  {"gps_speed", 61.25}, {"gps_acc", 0.3}};
  const GpsKeys::Values basics = {{"gps_sats", 14}, {"gps_fix", 3}, {"gps_itow", 302'418'040}};
  // Works on a copy, so `all` stays complete for the later rows.
  const auto without = [](GpsKeys::Values values, std::initializer_list<const char*> keys) {
    for (const char* key : keys) values.erase(key);
    return values;
  };
  struct Case {
    const char* name;
    std::function<void(HeldGpsSource&)> edit;
    // Third argument of fill(). False cuts even a 3D fix down to satellites, fix type and time of
    // week.
    bool freshByTimeOfWeek;
    // True in exactly the rows that write gps_speed. Without a speed the position is still
    // written, but gps_acc goes too and the answer is false.
    bool answer;
    GpsKeys::Values values;
  };
  const std::vector<Case> cases = {
      {"a fresh 3D fix", [](auto&) {}, true, true, all},
      {"a stale source", [](auto& s) { s.fresh = false; }, true, false, {}},
      {"no fix yet", [](auto& s) { s.fix.reset(); }, true, false, {}},
      {"a 2D fix", [](auto& s) { s.fix->fixType = 2; }, true, false,
       {{"gps_sats", 14}, {"gps_fix", 2}, {"gps_itow", 302'418'040}}},
      {"a fix seen too long ago", [](auto&) {}, false, false, basics},
      {"no heading", [](auto& s) { s.fix->heading = NAN; }, true, true, without(all, {"gps_head"})},
      {"no speed", [](auto& s) { s.fix->groundSpeedMPH = NAN; }, true, false, without(all, {"gps_speed", "gps_acc"})},
      {"a speed from positions", [](auto& s) { s.fix->speedAccuracyMPH = NAN; }, true, true, without(all, {"gps_acc"})},
  };
  for (const Case& c : cases) {
    HeldGpsSource source;
    source.fix = fullFix();
    c.edit(source);
    GpsKeys::Values values;
    EXPECT_EQ(GpsKeys::fill(&source, values, c.freshByTimeOfWeek), c.answer) << c.name;
    EXPECT_EQ(values, c.values) << c.name;
  }
  GpsKeys::Values values;
  EXPECT_FALSE(GpsKeys::fill(nullptr, values, true));
  EXPECT_TRUE(values.empty());
}

// fill() overwrites but does not erase: a 2D fix turns gps_sats from 4 into 14 and leaves the old
// gps_speed of 12, so a caller that reuses its map must drop old GPS values itself.
TEST(GpsKeys, FillLeavesOtherValuesAlone) {
  HeldGpsSource source;
  source.fix = fullFix();
  source.fix->fixType = 2;
  GpsKeys::Values values = {{"rpm", 3000}, {"gps_speed", 12}, {"gps_sats", 4}};
  GpsKeys::fill(&source, values, true);
  EXPECT_EQ(values, (GpsKeys::Values{{"rpm", 3000}, {"gps_speed", 12}, {"gps_sats", 14}, {"gps_fix", 2},
                                     {"gps_itow", 302'418'040}}));
}

// gps_speed wins over the ECU's speed, and gps_acc only decides the label: 61 with it is GPS, 61
// without it GPS from position. An accuracy alone does not select GPS, so the third row falls back
// to 59.
TEST(GpsKeys, SpeedSourcePrefersGps) {
  using Speed = std::optional<GpsKeys::Speed>;
  const std::vector<std::pair<GpsKeys::Values, Speed>> cases = {
      {{{"gps_speed", 61}, {"gps_acc", 0.3}, {"speed", 59}}, GpsKeys::Speed{61, "GPS"}},
      {{{"gps_speed", 61}, {"speed", 59}}, GpsKeys::Speed{61, "GPS from position"}},
      {{{"gps_acc", 0.3}, {"speed", 59}}, GpsKeys::Speed{59, "ECU"}},
      {{{"rpm", 3000}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [values, speed] : cases) EXPECT_EQ(GpsKeys::speedSource(values), speed);
}

// Order counts here as well as text. The channels are a shorter list than the columns: position,
// fix type and time of week have none.
TEST(GpsKeys, Tables) {
  std::vector<std::string> columns;
  for (const GpsKeys::Column& column : GpsKeys::columns()) {
    columns.push_back(std::string(column.key) + "|" + std::string(column.title) + "|" + column.format());
  }
  EXPECT_EQ(columns, (std::vector<std::string>{
                         "gps_speed|GPS Speed (mph)|%.2f", "gps_acc|GPS Speed Accuracy (mph)|%.2f",
                         "gps_sats|GPS Satellites|%.0f", "gps_fix|GPS Fix|%.0f", "gps_lat|GPS Latitude (deg)|%.7f",
                         "gps_lon|GPS Longitude (deg)|%.7f", "gps_alt|GPS Elevation (ft)|%.1f",
                         "gps_head|GPS Heading (deg)|%.2f", "gps_itow|GPS iTOW (ms)|%.0f"}));

  std::vector<std::string> channels;
  for (const GpsKeys::Channel& channel : GpsKeys::channels()) {
    channels.push_back(std::string(channel.key) + "|" + std::string(channel.name) + "|" + std::string(channel.units));
  }
  EXPECT_EQ(channels, (std::vector<std::string>{"gps_speed|GPS speed|mph", "gps_acc|GPS speed accuracy|mph",
                                                "gps_sats|GPS satellites|", "gps_alt|GPS elevation|ft",
                                                "gps_head|GPS heading|deg"}));
}

TEST(GpsKeys, ColumnTextIgnoresTheLocale) {
  const auto column = [](std::string_view key) {
    for (const GpsKeys::Column& c : GpsKeys::columns()) {
      if (c.key == key) return c;
    }
    throw std::logic_error("no such column");
  };
  // The C library would print 28,5000000 under such a locale, so text() must not depend on it.
  test::checkUnderCommaDecimalLocale([&] {
    EXPECT_EQ(column("gps_lat").text(28.5), "28.5000000");
    EXPECT_EQ(column("gps_alt").text(98.4252), "98.4");
    EXPECT_EQ(column("gps_itow").text(302'418'040), "302418040");
  });
}

TEST(GpsFreshness, ATimeOfWeekStaysFreshForItsWindow) {
  UBX::Fix fix = fullFix();
  GpsFreshness freshness;
  EXPECT_FALSE(freshness.update(std::nullopt, 0.25).fresh);
  EXPECT_FALSE(freshness.tow);

  // Age counts from the first sight of a time of week, not from its latest repeat. That sight is
  // at 0.25, which binary holds exactly, so 0.6 - 0.25 adds no rounding and the age can be
  // compared with the window for equality.
  auto answer = freshness.update(fix, 0.25);
  EXPECT_TRUE(answer.fresh);
  EXPECT_EQ(answer.age, 0);
  answer = freshness.update(fix, 0.6);  // exactly at the edge: 0.35 s
  EXPECT_EQ(answer.age, GpsFreshness::window);
  EXPECT_TRUE(answer.fresh);
  answer = freshness.update(fix, 0.61);
  EXPECT_FALSE(answer.fresh);
  EXPECT_NEAR(answer.age, 0.36, 1e-12);

  fix.timeOfWeek += 40;  // a new fix is fresh again, from the moment it is first seen
  EXPECT_TRUE(freshness.update(fix, 5).fresh);
  EXPECT_EQ(freshness.at, 5);
  EXPECT_FALSE(freshness.update(std::nullopt, 5).fresh);
}

// The source keeps calling itself fresh, so only the age, 0.35 s and then 0.36 s, separates the
// nine keys from the three.
TEST(GpsKeys, ARepeatedFixLosesPositionAndSpeedAfterTheWindow) {
  HeldGpsSource source;
  source.fix = fullFix();
  GpsFreshness freshness;
  freshness.update(source.fix, 0.25);

  GpsKeys::Values atTheEdge;
  EXPECT_TRUE(GpsKeys::fill(&source, atTheEdge, freshness.update(source.fix, 0.6).fresh));
  EXPECT_EQ(atTheEdge.size(), 9u);

  GpsKeys::Values late;
  EXPECT_FALSE(GpsKeys::fill(&source, late, freshness.update(source.fix, 0.61).fresh));
  EXPECT_EQ(late, (GpsKeys::Values{{"gps_sats", 14}, {"gps_fix", 3}, {"gps_itow", 302'418'040}}));
}

// In these rows a name starting with DRG- or containing dragy passes in either letter case. The
// OBD name is refused even though it contains dragy, so that test has to win.
TEST(DragyDevice, MeterNames) {
  const std::vector<std::pair<std::optional<std::string_view>, bool>> cases = {
      {"DRG-1234", true},   {"drg-1234", true},      {"My Dragy", true},          {"xdragyx", true},
      {"DRGOBD-5", false},  {"drgobd dragy", false}, {"DRAG", false},            {"", false},
      {std::nullopt, false}};
  for (const auto& [name, meter] : cases) {
    EXPECT_EQ(DragyDevice::isMeterName(name), meter) << name.value_or("(none)");
  }
  EXPECT_TRUE(DragyDevice::isOBDName("DrgObd 2"));
  EXPECT_FALSE(DragyDevice::isOBDName("DRG-1234"));
  EXPECT_FALSE(DragyDevice::isOBDName(std::nullopt));
}

// The answer needs at least two bytes and keeps nothing between calls; a change in the last byte
// alone changes it.
TEST(DragyDevice, HandshakeAnswerHasTheMetersShape) {
  EXPECT_FALSE(DragyDevice::answer(std::vector<std::uint8_t>{}));
  EXPECT_FALSE(DragyDevice::answer(std::vector<std::uint8_t>{0x12}));
  const auto answer = DragyDevice::answer(std::vector<std::uint8_t>{0x12, 0x34});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->size(), 4u);
  EXPECT_EQ(DragyDevice::answer(std::vector<std::uint8_t>{0x12, 0x34}), answer);  // no state between calls
  EXPECT_NE(DragyDevice::answer(std::vector<std::uint8_t>{0x12, 0x35}), answer);
}

}  // namespace
}  // namespace vantrel

/*
 * Turns a source's newest fix into keyed sample values and picks the timer's speed from such
 * values. `fill` writes in stages and stops at the first condition the fix fails, so a poorer fix
 * writes fewer keys. `speedSource` judges only by which keys are present, not by how old they are.
 */
#include "gps/GpsKeys.h"

#include <cmath>

#include "gps/GpsSource.h"
#include "platform/NumberText.h"

namespace vantrel::GpsKeys {
namespace {

constexpr Channel channelTable[] = {
    {speed, "GPS speed", "mph"},
    {accuracy, "GPS speed accuracy", "mph"},
    {satellites, "GPS satellites", ""},
    {elevation, "GPS elevation", "ft"},
    {heading, "GPS heading", "deg"},
};

constexpr Column columnTable[] = {
    {speed, "GPS Speed (mph)", 2},
    {accuracy, "GPS Speed Accuracy (mph)", 2},
    {satellites, "GPS Satellites", 0},
    {fixType, "GPS Fix", 0},
    {latitude, "GPS Latitude (deg)", 7},
    {longitude, "GPS Longitude (deg)", 7},
    {elevation, "GPS Elevation (ft)", 1},
    {heading, "GPS Heading (deg)", 2},
    {timeOfWeek, "GPS iTOW (ms)", 0},
};

void put(Values& values, std::string_view key, double value) { values.insert_or_assign(std::string(key), value); }

const double* find(const Values& values, std::string_view key) {
  const auto found = values.find(std::string(key));
  return found == values.end() ? nullptr : &found->second;
}

}  // namespace

std::span<const Channel> channels() { return channelTable; }

std::span<const Column> columns() { return columnTable; }

std::string Column::format() const { return "%." + std::to_string(decimals) + "f"; }

std::string Column::text(double value) const { return NumberText::fixed(value, decimals); }

bool fill(const GpsSource* source, Values& values, bool freshByTimeOfWeek) {
  if (source == nullptr || !source->isFresh()) return false;
  // Freshness and the fix are asked for in separate calls, so the fix is checked on its own as
  // well.
  const auto fix = source->currentFix();
  if (!fix) return false;

  put(values, satellites, fix->satellites);
  put(values, fixType, fix->fixType);
  put(values, timeOfWeek, fix->timeOfWeek);
  // Stopping here leaves earlier position and speed entries in place, so values reused from an
  // older sample would still offer their old speed to `speedSource`.
  if (!fix->is3D() || !freshByTimeOfWeek) return false;

  put(values, latitude, fix->latitude);
  put(values, longitude, fix->longitude);
  put(values, elevation, fix->elevationFeet);
  if (!std::isnan(fix->heading)) put(values, heading, fix->heading);
  if (std::isnan(fix->groundSpeedMPH)) return false;
  put(values, speed, fix->groundSpeedMPH);
  // Leaving the key out for an unknown accuracy is what makes `speedSource` label the speed "GPS
  // from position".
  if (!std::isnan(fix->speedAccuracyMPH)) put(values, accuracy, fix->speedAccuracyMPH);
  return true;
}

std::optional<Speed> speedSource(const Values& values) {
  if (const double* mph = find(values, speed)) {
    return Speed{*mph, find(values, accuracy) != nullptr ? "GPS" : "GPS from position"};
  }
  if (const double* mph = find(values, ecuSpeed)) return Speed{*mph, "ECU"};
  return std::nullopt;
}

}  // namespace vantrel::GpsKeys

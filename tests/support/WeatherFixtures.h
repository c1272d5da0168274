/*
 * Builds the replies as JSON values from a few small helpers. `pointsFixture` carries the address
 * of the station list, `stationsFixture` the stations, and `observationFixture` one station's
 * readings. `quantity` pairs a number with its unit for the last two, and `isoTime` writes a time
 * in a form that suits the observation's stamp.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/NumberText.h"

// The weather service's replies, as a loopback server hands them to the weather client.
namespace vantrel::test::weather {

using Json = nlohmann::json;

// Expects 0 to 99: 7 gives "07", 12 gives "12".
inline std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

/// "yyyy-MM-ddTHH:mm:ss" of a Unix time in UTC, followed by `zone`.
inline std::string isoTime(std::int64_t unixSeconds, const std::string& zone = "+00:00") {
  const std::time_t time = unixSeconds;
  std::tm fields{};
  gmtime_r(&time, &fields);
  // `tm_year` counts from 1900 and `tm_mon` from 0, so Unix time 0 gives
  // "1970-01-01T00:00:00+00:00". `zone` is appended as text and does not shift the clock fields.
  return std::to_string(fields.tm_year + 1900) + "-" + twoDigits(fields.tm_mon + 1) + "-" + twoDigits(fields.tm_mday) +
         "T" + twoDigits(fields.tm_hour) + ":" + twoDigits(fields.tm_min) + ":" + twoDigits(fields.tm_sec) + zone;
}

// Latitude comes first here, the reverse of the coordinates in `stationsFixture`.
inline std::string pointsTarget(double lat, double lon) {
  return "/points/" + NumberText::fixed(lat, 2) + "," + NumberText::fixed(lon, 2);
}

inline Json quantity(double value, const char* unit) { return {{"unitCode", unit}, {"value", value}}; }

inline Json pointsFixture(const std::string& stationsAddress) {
  return {{"type", "Feature"}, {"properties", {{"gridId", "TOP"}, {"observationStations", stationsAddress}}}};
}

inline Json stationsFixture(const std::string& id = "KMHK", double lat = 39.13, double lon = -96.67, double elevationM = 0) {
  // GeoJSON puts longitude before latitude. The station from the arguments is listed first; the
  // second has neither name nor elevation.
  return {{"type", "FeatureCollection"},
          {"features",
           {{{"type", "Feature"},
             {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat}}}},
             {"properties",
              {{"stationIdentifier", id}, {"name", "Manhattan"}, {"elevation", quantity(elevationM, "wmoUnit:m")}}}},
            {{"type", "Feature"},
             {"geometry", {{"type", "Point"}, {"coordinates", {-96.0, 39.0}}}},
             {"properties", {{"stationIdentifier", "KSECOND"}}}}}}};
}

/// 15 °C, dew point 10 °C, 72 %, 1013.25 hPa, observed at `stamp`.
inline Json observationFixture(const std::string& stamp) {
  // Pressure is in pascals, so 101325 stands for 1013.25 hPa. The wind speed has a unit but a null
  // value.
  return {{"type", "Feature"},
          {"properties",
           {{"station", "https://api.weather.gov/stations/KMHK"},
            {"timestamp", stamp},
            {"temperature", quantity(15, "wmoUnit:degC")},
            {"dewpoint", quantity(10, "wmoUnit:degC")},
            {"relativeHumidity", quantity(72, "wmoUnit:percent")},
            {"barometricPressure", quantity(101325, "wmoUnit:Pa")},
            {"windSpeed", {{"unitCode", "wmoUnit:km_h-1"}, {"value", nullptr}}}}}};
}

}  // namespace vantrel::test::weather

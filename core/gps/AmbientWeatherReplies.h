#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gps/AmbientWeather.h"

/// The weather service's JSON replies as the weather client reads them. The bodies come from the
/// network: any bytes, and any JSON, give a value or none, never a failure.
namespace vantrel::AmbientWeatherReplies {

using Json = nlohmann::json;

/// The body's JSON; none when it is not valid JSON.
std::optional<Json> parse(std::string_view body);

/// The station list's address that a position's points reply names.
std::optional<std::string> stationListAddress(const Json& points);

/// The first station of a station list reply, when its identifier is 1 to 16 plain letters and
/// digits (it goes into a request path).
std::optional<AmbientWeather::Station> firstStation(const Json& list);

/// The reading of a station's latest observation and its age in seconds at `now`, when every
/// required field is there, the observation is recent and its values are plausible.
std::optional<std::pair<AmbientWeather::Reading, double>> readObservation(
    const Json& observation, const AmbientWeather::Station& station, std::chrono::system_clock::time_point now);

}  // namespace vantrel::AmbientWeatherReplies

#include "gps/AmbientWeather.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <utility>

#include "gps/AmbientWeatherReplies.h"
#include "gps/AmbientWeatherSession.h"
#include "gps/DensityAltitude.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

/// Flat-earth distance in km, good enough at the few tens of km that matter here.
double distanceKm(double lat1, double lon1, double lat2, double lon2, double cosineLat) {
  const double dx = (lat2 - lat1) * AmbientWeather::kmPerDegree;
  const double dy = (lon2 - lon1) * AmbientWeather::kmPerDegree * std::cos(cosineLat * std::numbers::pi / 180);
  return std::hypot(dx, dy);
}

/// The JSON of a request's body; none without a body or valid JSON.
std::optional<AmbientWeatherReplies::Json> parseBody(const std::optional<std::string>& body) {
  return body ? AmbientWeatherReplies::parse(*body) : std::nullopt;
}

}  // namespace

AmbientWeather::AmbientWeather(std::string baseAddress, UptimeClock clock, WallClock wallClock)
    : clock_(std::move(clock)),
      wallClock_(std::move(wallClock)),
      session_(std::make_unique<AmbientWeatherSession>(std::move(baseAddress))) {}

AmbientWeather::~AmbientWeather() {
  session_->cancel();
  queue_.stop();
}

void AmbientWeather::update(double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180) return;
  std::optional<Station> station;
  {
    std::lock_guard guard(lock_);
    const bool moved =
        !stationAt_ || distanceKm(stationAt_->lat, stationAt_->lon, lat, lon, lat) >= forgetStationKm;
    const double now = clock_();
    if (!shouldFetch(moved, now)) return;
    inFlight_ = true;
    fetchedAt_ = now;
    if (moved) {
      station_.reset();
      stationAt_ = Position{lat, lon};
    }
    station = station_;
  }
  queue_.async([this, position = Position{lat, lon}, station = std::move(station)] { runChain(position, station); });
}

bool AmbientWeather::shouldFetch(bool moved, double now) const {
  if (inFlight_) return false;
  if (!fetchedAt_) return true;
  const double since = now - *fetchedAt_;
  // After a failure nothing is asked for a while, with or without a station: out of the service's
  // coverage every lookup fails, and the poll loop would otherwise ask on every cycle.
  if (lastFailed_) return since >= retrySeconds;
  return moved || !station_ || since >= refreshSeconds;
}

void AmbientWeather::runChain(Position position, std::optional<Station> station) {
  if (!station) {
    station = lookUpStation(position);
    if (station) {
      std::lock_guard guard(lock_);
      station_ = station;
    }
  }
  std::optional<Observation> observation = station ? fetchObservation(*station) : std::nullopt;

  std::lock_guard guard(lock_);
  if (observation) {
    reading_ = std::move(observation->reading);
    readingObservedAt_ = observation->observedAt;
  }
  lastFailed_ = !observation;
  inFlight_ = false;
}

std::optional<AmbientWeather::Station> AmbientWeather::lookUpStation(Position position) {
  const std::string pointsAddress = session_->baseAddress() + "/points/" + NumberText::fixed(position.lat, 2) + "," +
                                    NumberText::fixed(position.lon, 2);
  const auto points = parseBody(session_->get(pointsAddress));
  const auto listAddress = points ? AmbientWeatherReplies::stationListAddress(*points) : std::nullopt;
  // `get` requests nothing off the service's own origin, whatever address the service names.
  const auto list = listAddress ? parseBody(session_->get(*listAddress)) : std::nullopt;
  return list ? AmbientWeatherReplies::firstStation(*list) : std::nullopt;
}

std::optional<AmbientWeather::Observation> AmbientWeather::fetchObservation(const Station& station) {
  const auto observation =
      parseBody(session_->get(session_->baseAddress() + "/stations/" + station.id + "/observations/latest"));
  if (!observation) return std::nullopt;
  auto read = AmbientWeatherReplies::readObservation(*observation, station, wallClock_());
  if (!read) return std::nullopt;
  // From here on the reading ages on the steady clock, which a change of the wall clock cannot move.
  // A stamp ahead of this computer's clock ages from now, never from a moment still to come.
  return Observation{std::move(read->first), clock_() - std::max(0.0, read->second)};
}

std::optional<AmbientWeather::Reading> AmbientWeather::current() const {
  std::lock_guard guard(lock_);
  if (!reading_ || !(clock_() - readingObservedAt_ < usableSeconds)) return std::nullopt;
  if (station_ && std::isfinite(station_->lat) && stationAt_ &&
      distanceKm(station_->lat, station_->lon, stationAt_->lat, stationAt_->lon, stationAt_->lat) > stationRangeKm) {
    return std::nullopt;
  }
  return reading_;
}

std::optional<AmbientWeather::Figure> AmbientWeather::densityAltitude() const {
  const auto reading = current();
  if (!reading) return std::nullopt;
  const auto feet = DensityAltitude::compute(reading->dewpointC, reading->pressureHPa, (reading->tempF - 32) * 5 / 9);
  if (!feet) return std::nullopt;
  return Figure{*feet, false};
}

bool AmbientWeather::inFlight() const {
  std::lock_guard guard(lock_);
  return inFlight_;
}

}  // namespace vantrel

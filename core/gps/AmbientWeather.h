#pragma once

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/SerialQueue.h"
#include "platform/Uptime.h"

namespace vantrel {

class AmbientWeatherSession;

/// The weather behind density altitude: the latest observation of the weather station nearest to
/// the car, from a public weather-observation web service. Told the GPS position on every poll
/// cycle, it decides when to look the nearest station up and when to fetch that station's latest
/// observation, and hands out the latest reading while it is usable.
///
/// Requests run on a queue of the client's own ("weather"), at most one request chain at a time.
/// Nothing is reported: after a failure the next try comes 60 s after the failed one began. Safe
/// to use from any thread, and to destroy at any time: a request under way is aborted and nothing
/// is stored after.
class AmbientWeather {
 public:
  /// A weather station.
  struct Station {
    std::string id;
    double elevationM = 0;  ///< 0 when the service gives none
    double lat = std::numeric_limits<double>::quiet_NaN();  ///< both not-a-number without usable coordinates
    double lon = std::numeric_limits<double>::quiet_NaN();
  };

  /// One accepted observation.
  struct Reading {
    double tempF = 0;
    double humidity = 0;     ///< relative, percent
    double pressureHPa = 0;  ///< at the station's elevation
    std::optional<double> dewpointC;
    std::chrono::system_clock::time_point at;  ///< when the station observed it
    std::string station;                       ///< the station's identifier
  };

  /// A density altitude figure in feet; `estimated` is never set for a station's figure.
  struct Figure {
    double feet = 0;
    bool estimated = false;
  };

  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr const char* defaultBaseAddress = "https://api.weather.gov";
  static constexpr double refreshSeconds = 600;
  static constexpr double retrySeconds = 60;
  static constexpr double usableSeconds = 7200;
  static constexpr double forgetStationKm = 16.09;  ///< a move this far looks the station up anew
  static constexpr double stationRangeKm = 96.56;   ///< a station further away gives no reading
  static constexpr double kmPerDegree = 111.2;

  /// An idle client of the service at `baseAddress` (https; see `AmbientWeatherSession`). `clock`
  /// times the refresh, back-off and staleness rules; `wallClock` is read only to age a fresh
  /// observation against its time stamp. Throws `std::invalid_argument` for an unusable address.
  explicit AmbientWeather(std::string baseAddress = defaultBaseAddress, UptimeClock clock = uptime,
                          WallClock wallClock = std::chrono::system_clock::now);
  /// Aborts the request under way and waits only for its abort.
  ~AmbientWeather();
  AmbientWeather(const AmbientWeather&) = delete;
  AmbientWeather& operator=(const AmbientWeather&) = delete;

  /// Notes the car's position in degrees and starts a station lookup or an observation fetch when
  /// one is due. Returns at once. A position that is not finite or not on the globe is ignored.
  ///
  /// Due means: nothing is under way, and after a failed chain 60 s have passed since it started;
  /// otherwise when there is no station yet, when the car is 16.09 km or more from where the
  /// station was looked up (the station is then forgotten), or 600 s after the last chain began.
  void update(double lat, double lon);

  /// The latest reading, unless its observation is 7200 s old or older, or its station lies more
  /// than 96.56 km from where it was looked up.
  std::optional<Reading> current() const;

  /// `DensityAltitude::compute` of the current reading; none without one.
  std::optional<Figure> densityAltitude() const;

  /// Whether a request chain is under way.
  bool inFlight() const;

 private:
  struct Position {
    double lat = 0;
    double lon = 0;
  };

  struct Observation {
    Reading reading;
    double observedAt = 0;  ///< on `clock_`
  };

  void runChain(Position position, std::optional<Station> station);
  std::optional<Station> lookUpStation(Position position);
  std::optional<Observation> fetchObservation(const Station& station);
  bool shouldFetch(bool moved, double now) const;

  const UptimeClock clock_;
  const WallClock wallClock_;

  mutable std::mutex lock_;
  std::optional<Reading> reading_;
  double readingObservedAt_ = 0;  ///< the reading's observation time on `clock_`
  std::optional<Station> station_;
  std::optional<Position> stationAt_;
  std::optional<double> fetchedAt_;  ///< on `clock_`, when the latest chain started
  bool inFlight_ = false;
  bool lastFailed_ = false;

  std::unique_ptr<AmbientWeatherSession> session_;
  SerialQueue queue_{"weather"};
};

}  // namespace vantrel

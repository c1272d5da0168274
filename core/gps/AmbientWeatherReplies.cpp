/*
 * Turns the weather service's raw bodies into a station list address, a station or a reading, and
 * answers none wherever a body does not fit. A body goes through `parse` first; the other entry
 * points then pick fields out of the resulting value with `member`, `text` and `quantity`, which
 * meet a missing or mistyped field with null or none instead of throwing. `firstStation` supplies
 * the identifier and elevation that `readObservation` later uses to label a reading and adjust its
 * pressure. No state is kept between calls.
 */
#include "gps/AmbientWeatherReplies.h"

#include <cstdint>

#include "gps/DensityAltitude.h"

namespace vantrel::AmbientWeatherReplies {
namespace {

constexpr std::size_t maxStationIdLength = 16;

/// The service's bodies nest a handful of levels; one nested far deeper is no weather data, and
/// building it would cost a value per level.
constexpr int maxNesting = 64;

/// Whether no array or object in `body` (read as JSON) opens more than `maxNesting` levels deep.
bool nestedWithinLimit(std::string_view body) {
  // Brackets inside a string are plain text, so the scan tracks quotes, and a backslash shields
  // the one character after it from ending the string. The depth falls below zero only at a stray
  // closer, where the parser rejects the body anyway.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : body) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxNesting) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

/// `json[key]` when `json` is an object holding `key`, else null.
const Json& member(const Json& json, std::string_view key) {
  // One shared null answers every miss, so lookups chain without checks: a missing "properties"
  // gives null, and a member of null is null again. A found member is a reference into `json` and
  // must not outlive it.
  static const Json none;
  if (!json.is_object()) return none;
  const auto found = json.find(key);
  return found == json.end() ? none : *found;
}

// The type is tested first because `get` throws on a mismatch.
std::optional<std::string> text(const Json& json) {
  if (!json.is_string()) return std::nullopt;
  return json.get<std::string>();
}

/// The number in a quantity object's "value" member; a missing member, a null or a text is none.
std::optional<double> quantity(const Json& json) {
  const Json& value = member(json, "value");
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

/// An identifier goes into a request path, so it may only be plain letters and digits.
bool isSafeStationId(std::string_view id) {
  if (id.empty() || id.size() > maxStationIdLength) return false;
  for (const char c : id) {
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

/// Reads exactly `count` decimal digits at `at`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& at, int count) {
  // On failure `at` stays where it was. Signs and spaces are refused, so "+5" does not pass as two
  // digits.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += count;
  return value;
}

// Steps over one expected character. A mismatch leaves `at` alone, which lets the caller probe for
// an optional "." or "Z" and carry on.
bool literal(std::string_view text, std::size_t& at, char expected) {
  if (at >= text.size() || text[at] != expected) return false;
  ++at;
  return true;
}

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day last, so January and February belong to
  // the year before. 2024-05-01 gives era 5, year of era 24, day of year 61 and day of era 8827,
  // hence 5 * 146097 + 8827 - 719468 = 19844 days.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // From March on, the -3 turns into a huge unsigned value and the sum wraps back: May gives 2,
  // and (153 * 2 + 2) / 5 = 61, the days of March and April.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// `month` indexes the table and must be 1 to 12; `parseTimestamp` checks that before it calls.
// February has 29 days in 2000 but 28 in 2100.
int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

/// An internet date-time ("2024-05-01T12:51:00+00:00", "2024-05-01T12:51:00.123Z"), with or
/// without fractional seconds.
std::optional<std::chrono::system_clock::time_point> parseTimestamp(std::string_view text) {
  std::size_t at = 0;
  // Years outside these bounds are no observation's, and would not fit the clock's nanoseconds.
  const auto year = digits(text, at, 4);
  if (!year || *year < 1970 || *year > 2200 || !literal(text, at, '-')) return std::nullopt;
  const auto month = digits(text, at, 2);
  if (!month || *month < 1 || *month > 12 || !literal(text, at, '-')) return std::nullopt;
  const auto day = digits(text, at, 2);
  if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !literal(text, at, 'T')) return std::nullopt;
  const auto hour = digits(text, at, 2);
  if (!hour || *hour > 23 || !literal(text, at, ':')) return std::nullopt;
  const auto minute = digits(text, at, 2);
  if (!minute || *minute > 59 || !literal(text, at, ':')) return std::nullopt;
  const auto second = digits(text, at, 2);
  // A leap second written as 60 is refused.
  if (!second || *second > 59) return std::nullopt;

  std::chrono::nanoseconds fraction{0};
  if (literal(text, at, '.')) {
    const std::size_t first = at;
    // The first digit is worth 100 ms and each later one a tenth of the one before, so ".123" adds
    // 123,000,000 ns. After nine digits the scale is 0, and further digits are consumed without
    // adding anything.
    std::int64_t scale = 100'000'000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += std::chrono::nanoseconds((text[at] - '0') * scale);
      scale /= 10;
      ++at;
    }
    if (at == first) return std::nullopt;
  }

  int offsetMinutes = 0;
  if (!literal(text, at, 'Z')) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" is -(3 * 60 + 30) = -210 minutes.
    const int sign = text[at++] == '-' ? -1 : 1;
    const auto offsetHours = digits(text, at, 2);
    if (!offsetHours || *offsetHours > 23 || !literal(text, at, ':')) return std::nullopt;
    const auto offsetMins = digits(text, at, 2);
    if (!offsetMins || *offsetMins > 59) return std::nullopt;
    offsetMinutes = sign * (*offsetHours * 60 + *offsetMins);
  }
  if (at != text.size()) return std::nullopt;

  // Subtracting the offset turns local time into UTC: 12:51 at +02:00 is 10:51. The 64-bit day
  // count keeps the product from overflowing for dates after 2038.
  const std::int64_t seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 +
                               *second - offsetMinutes * 60;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(seconds) + fraction));
}

}  // namespace

std::optional<Json> parse(std::string_view body) {
  // The depth check has to come before parsing, since the parser would already have built the
  // whole value by the time it could be inspected.
  if (!nestedWithinLimit(body)) return std::nullopt;
  // With exceptions off, bad syntax or text that is not UTF-8 comes back as a discarded value.
  Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// The text is passed on as the reply has it; `AmbientWeatherSession::get` decides whether it may
// be requested.
std::optional<std::string> stationListAddress(const Json& points) {
  return text(member(member(points, "properties"), "observationStations"));
}

std::optional<AmbientWeather::Station> firstStation(const Json& list) {
  const Json& features = member(list, "features");
  if (!features.is_array() || features.empty()) return std::nullopt;
  // Only the first entry counts: if its identifier is unusable the answer is none, not the next
  // station.
  const Json& feature = features.front();
  const Json& properties = member(feature, "properties");
  const auto id = text(member(properties, "stationIdentifier"));
  if (!id || !isSafeStationId(*id)) return std::nullopt;

  AmbientWeather::Station station;
  station.id = *id;
  station.elevationM = quantity(member(properties, "elevation")).value_or(0);
  // Longitude comes first in the pair. Any other shape leaves both coordinates not-a-number, and
  // `AmbientWeather::current` then skips its distance check for this station.
  const Json& coordinates = member(member(feature, "geometry"), "coordinates");
  if (coordinates.is_array() && coordinates.size() == 2 && coordinates[0].is_number() && coordinates[1].is_number()) {
    station.lon = coordinates[0].get<double>();
    station.lat = coordinates[1].get<double>();
  }
  return station;
}

std::optional<std::pair<AmbientWeather::Reading, double>> readObservation(
    const Json& observation, const AmbientWeather::Station& station, std::chrono::system_clock::time_point now) {
  const Json& properties = member(observation, "properties");
  const auto stamp = text(member(properties, "timestamp"));
  const auto at = stamp ? parseTimestamp(*stamp) : std::nullopt;
  if (!at) return std::nullopt;
  // A stamp ahead of `now` gives a negative age and is accepted; `fetchObservation` counts it as
  // zero. At exactly 7200 s an observation is already too old.
  const double ageSeconds = std::chrono::duration<double>(now - *at).count();
  if (!(ageSeconds < AmbientWeather::usableSeconds)) return std::nullopt;

  const auto temperatureC = quantity(member(properties, "temperature"));
  const auto humidity = quantity(member(properties, "relativeHumidity"));
  const auto pressurePa = quantity(member(properties, "barometricPressure"));
  if (!temperatureC || !humidity || !pressurePa) return std::nullopt;
  // The bounds are inclusive and apply before conversion, so pressure is still in pascals: 101325
  // passes and is 1013.25 hPa below. Testing for "in range" and negating also refuses a
  // not-a-number.
  if (!(*temperatureC >= -60 && *temperatureC <= 60 && *humidity >= 0 && *humidity <= 100 && *pressurePa >= 85000 &&
        *pressurePa <= 109000)) {
    return std::nullopt;
  }

  AmbientWeather::Reading reading;
  reading.tempF = *temperatureC * 9 / 5 + 32;
  reading.humidity = *humidity;
  // The service reports a sea-level pressure; density altitude wants the pressure where the car is.
  reading.pressureHPa = DensityAltitude::pressureAtAltitude(*pressurePa / 100, station.elevationM);
  // Unlike the three fields above, a missing dewpoint does not cost the reading.
  reading.dewpointC = quantity(member(properties, "dewpoint"));
  reading.at = *at;
  reading.station = station.id;
  return std::pair{std::move(reading), ageSeconds};
}


}  // namespace vantrel::AmbientWeatherReplies

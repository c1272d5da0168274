/*
 * Runs the weather client against a loopback server through its chain of requests: the points
 * entry for a position, the station list named there, then the station's latest observation. A
 * test sets the answers, moves the settable clocks and calls update(), which returns while the
 * chain runs in the background, so it must settle before looking at the outcome. The recorded
 * targets show what was asked and in which order. Uptime decides when a request is due and how a
 * reading ages; the wall clock gives the observation's age when it is fetched.
 */
#include "gps/AmbientWeather.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "gps/AmbientWeatherSession.h"
#include "gps/DensityAltitude.h"
#include "platform/NumberText.h"
#include "platform/Uptime.h"
#include "support/LoopbackHttpServer.h"
#include "support/Eventually.h"
#include "support/WeatherFixtures.h"

namespace vantrel {
namespace {

using Json = nlohmann::json;
using test::LoopbackHttpServer;
using namespace test::weather;
using WallTime = std::chrono::system_clock::time_point;

constexpr double homeLat = 39.7456;
constexpr double homeLon = -97.0892;
/// The flat approximation's kilometres per degree of latitude.
constexpr double kmPerDegree = 111.2;
// The position is rounded to two decimals for the path: 39.7456 becomes 39.75 and -97.0892 becomes
// -97.09.
constexpr const char* homePoints = "/points/39.75,-97.09";
constexpr const char* stationList = "/gridpoints/TOP/31,80/stations";
constexpr const char* latest = "/stations/KMHK/observations/latest";

/// Settable uptime and wall clocks, read from the client's queue while the test moves them.
class Clocks {
 public:
  // The clocks are separate so that a test can move one alone, and atomic because two threads use
  // them.
  std::atomic<double> uptime{50'000};
  std::atomic<double> wallSeconds{1'714'560'000};  // 2024-05-01T10:40:00Z

  // The returned function refers to this object, which must therefore outlive the client. It does,
  // as the clients are locals of the test bodies and the clocks belong to the fixture.
  UptimeClock uptimeClock() {
    return [this] { return uptime.load(); };
  }
  AmbientWeather::WallClock wallClock() {
    return [this] { return wallAt(wallSeconds.load()); };
  }
  static WallTime wallAt(double seconds) {
    // The cast is required: a duration in fractional seconds does not convert implicitly to the
    // integer ticks of system_clock.
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds)));
  }
  void advance(double seconds) {
    uptime.fetch_add(seconds);
    wallSeconds.fetch_add(seconds);
  }
};

class AmbientWeatherTest : public ::testing::Test {
 protected:
  // These answers let a whole chain succeed. A test changes one by serving the same target again,
  // before the update that should see it.
  AmbientWeatherTest() {
    serve(homePoints, pointsFixture(server.address(stationList)));
    serve(stationList, stationsFixture());
    serveObservationAged(600);
  }

  void serve(const std::string& target, const Json& json) { server.respondJson(target, json.dump()); }

  /// The station's latest observation, `ageSeconds` old by the wall clock now.
  void serveObservationAged(double ageSeconds) {
    // The stamp is worked out once, at the call, so the observation grows older as the clocks
    // advance. Fractions of a second are cut off, and a negative age gives a stamp in the future.
    serve(latest, observationFixture(isoTime(static_cast<std::int64_t>(clocks.wallSeconds - ageSeconds))));
  }

  // A new client knows neither station nor reading, so its first update with a valid position
  // starts at the points entry.
  std::unique_ptr<AmbientWeather> makeClient() {
    return std::make_unique<AmbientWeather>(server.address(), clocks.uptimeClock(), clocks.wallClock());
  }

  /// Waits for the request chain under way, if any, to end.
  static void settle(const AmbientWeather& weather) {
    // A hang guard only: sanitizers on a busy machine are slow.
    ASSERT_TRUE(test::eventually([&] { return !weather.inFlight(); }, 60)) << "the request chain did not end";
  }

  // If no request is due, settle() returns at once. A failed assertion in settle() ends only
  // settle(), so the test itself carries on.
  static void updateAndSettle(AmbientWeather& weather, double lat = homeLat, double lon = homeLon) {
    weather.update(lat, lon);
    settle(weather);
  }

  /// A client whose first chain has brought the default reading.
  std::unique_ptr<AmbientWeather> readyClient() {
    auto weather = makeClient();
    updateAndSettle(*weather);
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function has to
    // return the client.
    EXPECT_TRUE(weather->current().has_value());
    return weather;
  }

  LoopbackHttpServer server;
  Clocks clocks;
};

using Targets = std::vector<std::string>;

TEST_F(AmbientWeatherTest, FirstUpdateLooksUpTheStationThenFetchesItsLatestObservation) {
  // The delay of 0.2 s keeps the chain running while the loop below sends its updates.
  server.respond(homePoints, {200, {}, pointsFixture(server.address(stationList)).dump(), 0.2});
  auto weather = makeClient();
  EXPECT_EQ(weather->current(), std::nullopt);
  EXPECT_EQ(weather->densityAltitude(), std::nullopt);

  weather->update(homeLat, homeLon);
  ASSERT_TRUE(server.waitForRequests(1));
  // Updates while the chain runs send nothing, wherever the car is and however late it is.
  for (int i = 0; i < 5; ++i) {
    // Each step alone exceeds the 600 s refresh interval, and from the second pass on the car is
    // also a degree, about 111 km, further north. In all 5000 s pass, so the observation ends up
    // 5600 s old and is still below the 7200 s limit.
    clocks.advance(1000);
    weather->update(homeLat + i, homeLon);
  }
  settle(*weather);

  EXPECT_EQ(server.targets(), (Targets{homePoints, stationList, latest}));
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Accept"), "application/geo+json");
    EXPECT_EQ(request.header("User-Agent"), "VantrelLog/1.0 (Linux)");
  }
  const auto reading = weather->current();
  ASSERT_TRUE(reading.has_value());
  // The client gives Fahrenheit for an observation in Celsius: 15 °C * 1.8 + 32 = 59 °F.
  EXPECT_DOUBLE_EQ(reading->tempF, 59);
  EXPECT_DOUBLE_EQ(reading->humidity, 72);
  EXPECT_DOUBLE_EQ(reading->pressureHPa, 1013.25);
  EXPECT_EQ(reading->dewpointC, 10);
  EXPECT_EQ(reading->station, "KMHK");
  // The reading carries the observation's own time, 10:30:00Z, not the time of the fetch, although
  // the clocks have moved on by 5000 s.
  EXPECT_EQ(reading->at, Clocks::wallAt(1'714'560'000 - 600));

  const auto figure = weather->densityAltitude();
  ASSERT_TRUE(figure.has_value());
  EXPECT_NEAR(figure->feet, 173.39, 0.01);
  EXPECT_FALSE(figure->estimated);
}

TEST_F(AmbientWeatherTest, PressureIsBroughtToTheStationsElevation) {
  serve(stationList, stationsFixture("KMHK", 39.13, -96.67, 1000));
  auto weather = readyClient();
  // The elevation of 1000 lowers the pressure from the 1013.25 hPa of the first test to 898.684,
  // about 11 percent. The density altitude below rises accordingly, from 173.39 to 4229.62 feet.
  EXPECT_NEAR(weather->current()->pressureHPa, 898.684, 0.001);
  EXPECT_NEAR(weather->densityAltitude()->feet, 4229.62, 0.01);
}

TEST_F(AmbientWeatherTest, RefreshesEvery600SecondsAndRetries60SecondsAfterAFailure) {
  auto weather = readyClient();
  ASSERT_EQ(server.targets().size(), 3u);

  // The two steps meet the limit from both sides: nothing is due at 599 s, and at exactly 600 s
  // the refresh is.
  clocks.advance(599);
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets().size(), 3u);
  clocks.advance(1);
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets(), (Targets{homePoints, stationList, latest, latest}));  // the station is kept

  // The body is valid JSON but has no observation in it, so the fetch counts as failed.
  server.respond(latest, {500, {}, "{}"});
  clocks.advance(600);
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets().size(), 5u);
  // The kept reading is 1800 s old by now: 600 s when first served and 1200 s since.
  EXPECT_TRUE(weather->current().has_value()) << "a failure keeps the last good reading";

  clocks.advance(59.9);
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets().size(), 5u);
  clocks.advance(0.1);
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets().size(), 6u);
  EXPECT_EQ(server.targets().back(), latest);
}

TEST_F(AmbientWeatherTest, AFailingServicePolledAt25HertzIsAskedOnceAMinute) {
  server.respond(homePoints, {503, {}, ""});
  auto weather = makeClient();
  // Five seconds of poll cycles, each waiting for any chain to end so a quick failure is seen.
  for (int cycle = 0; cycle < 125; ++cycle) {
    updateAndSettle(*weather);
    clocks.advance(0.04);
  }
  EXPECT_EQ(server.targets(), (Targets{homePoints}));

  clocks.advance(55 - 0.04);  // 59.96 s after the failed lookup began
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets().size(), 1u);
  // This completes the 60 s. The second lookup fails as well and starts a new wait, which is why
  // another 60 s pass before the next try.
  clocks.advance(0.04);
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets(), (Targets{homePoints, homePoints}));

  // Once the service answers again the chain completes.
  serve(homePoints, pointsFixture(server.address(stationList)));
  clocks.advance(60);
  updateAndSettle(*weather);
  // No station was known after the failures, so each retry starts at the points entry. Once a
  // station is known, a retry asks only for its observation.
  EXPECT_EQ(server.targets(), (Targets{homePoints, homePoints, homePoints, stationList, latest}));
  EXPECT_TRUE(weather->current().has_value());
}

TEST_F(AmbientWeatherTest, AMoveOf16Point09KilometresLooksTheStationUpAgain) {
  struct Move {
    const char* name;
    double lat;
    double lon;
    bool looksUp;
  };
  // At 60° the cosine is 0.5, so a degree of longitude spans 55.6 km and 16 km is about 0.288
  // degrees.
  const double east60 = 1 / (kmPerDegree * 0.5);  // degrees of longitude per km at 60°
  // The distance counts, not its parts: 12 km north and 12 km east are each below the limit, but
  // together they make about 16.97 km.
  const std::vector<Move> moves = {
      {"16 km north", homeLat + 16.0 / kmPerDegree, homeLon, false},
      {"16.0899 km south", homeLat - 16.0899 / kmPerDegree, homeLon, false},
      {"16.0901 km north", homeLat + 16.0901 / kmPerDegree, homeLon, true},
      {"30 km north", homeLat + 30 / kmPerDegree, homeLon, true},
      {"12 km north, 12 km east", homeLat + 12 / kmPerDegree,
       homeLon + 12 / (kmPerDegree * std::cos(homeLat * std::numbers::pi / 180)), true},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    const std::string moved = pointsTarget(move.lat, move.lon);
    serve(moved, pointsFixture(server.address(stationList)));
    // Taken before readyClient(), so the first chain's three requests are part of the difference
    // below.
    const std::size_t before = server.targets().size();
    auto weather = readyClient();
    updateAndSettle(*weather, move.lat, move.lon);  // no time has passed: only a move makes it due
    const Targets targets = server.targets();
    if (move.looksUp) {
      EXPECT_EQ(Targets(targets.begin() + before, targets.end()),
                (Targets{homePoints, stationList, latest, moved, stationList, latest}));
    } else {
      // A short move sends nothing at all: the station is kept and its reading is still fresh.
      EXPECT_EQ(targets.size(), before + 3);
    }
  }

  // East-west distances shrink with the cosine of the latitude: at 60° north a degree of
  // longitude is half as long.
  serve(pointsTarget(60, 10), pointsFixture(server.address(stationList)));
  for (const auto& [km, looksUp] : std::vector<std::pair<double, bool>>{{16.0, false}, {16.1, true}}) {
    SCOPED_TRACE(km);
    serve(pointsTarget(60, 10 + km * east60), pointsFixture(server.address(stationList)));
    // readyClient() would fail here, because the station in the list lies far too far from 60°
    // north for its reading to be usable. The requests are sent all the same, and they are what is
    // counted.
    auto weather = makeClient();
    updateAndSettle(*weather, 60, 10);
    const std::size_t before = server.targets().size();
    updateAndSettle(*weather, 60, 10 + km * east60);
    EXPECT_EQ(server.targets().size(), before + (looksUp ? 3 : 0));
  }
}

TEST_F(AmbientWeatherTest, AReadingIsUsableUntilItsObservationIs7200SecondsOld) {
  serveObservationAged(7199);
  auto weather = makeClient();
  updateAndSettle(*weather);
  EXPECT_TRUE(weather->current().has_value());
  clocks.advance(0.5);
  EXPECT_TRUE(weather->current().has_value());
  // The age goes from 7199.5 s to exactly 7200 s, and the limit itself is already too old.
  clocks.advance(0.5);
  EXPECT_EQ(weather->current(), std::nullopt);
  EXPECT_EQ(weather->densityAltitude(), std::nullopt);

  serveObservationAged(7200);
  auto late = makeClient();
  updateAndSettle(*late);
  EXPECT_EQ(late->current(), std::nullopt);
  // It counted as a failure: the next try comes 60 s later, not 600 s.
  const std::size_t before = server.targets().size();
  clocks.advance(60);
  updateAndSettle(*late);
  // One request and not three: the station found by the first chain is kept even though its
  // observation was refused.
  EXPECT_EQ(server.targets().size(), before + 1);
}

TEST_F(AmbientWeatherTest, AReadingAgesOnTheSteadyClockNotTheWallClock) {
  serveObservationAged(7000);
  auto weather = readyClient();
  // Were the age taken from the wall clock again, it would now be 7000 + 86400 s and the reading
  // gone. The wall clock counts once, at the fetch.
  clocks.wallSeconds.fetch_add(86400);  // the wall clock is set a day ahead
  EXPECT_TRUE(weather->current().has_value());
  clocks.uptime.fetch_add(199);
  EXPECT_TRUE(weather->current().has_value());
  // 7000 s at the fetch and 200 s of uptime since make 7200 s.
  clocks.uptime.fetch_add(1);
  EXPECT_EQ(weather->current(), std::nullopt);
}

TEST_F(AmbientWeatherTest, AReadingStampedInTheFutureAgesFromWhenItWasFetched) {
  // The stamp lies a year ahead. Its age at the fetch counts as zero; a negative age would keep
  // the reading usable for more than a year.
  serveObservationAged(-365.0 * 86400);
  auto weather = readyClient();
  clocks.uptime.fetch_add(AmbientWeather::usableSeconds - 1);
  EXPECT_TRUE(weather->current().has_value());
  clocks.uptime.fetch_add(1);
  EXPECT_EQ(weather->current(), std::nullopt);
}

TEST_F(AmbientWeatherTest, AStationFarFromWhereItWasLookedUpGivesNoReading) {
  // The limit lies between these two distances, measured from the position of the lookup to the
  // station.
  const std::vector<std::pair<double, bool>> cases = {{96.5, true}, {96.57, false}};
  for (const auto& [km, usable] : cases) {
    SCOPED_TRACE(km);
    // The station is placed due south, so the longitude plays no part: 96.5 km is 96.5 / 111.2, or
    // about 0.868 degrees of latitude.
    serve(stationList, stationsFixture("KMHK", homeLat - km / kmPerDegree, homeLon));
    const std::size_t before = server.targets().size();
    auto weather = makeClient();
    updateAndSettle(*weather);
    EXPECT_EQ(server.targets().size(), before + 3) << "its observation is still fetched";
    EXPECT_EQ(weather->current().has_value(), usable);
  }
  // A station without usable coordinates is not judged by distance.
  Json noPlace = stationsFixture();
  noPlace["features"][0]["geometry"]["coordinates"] = {-96.67, 39.13, 300};
  serve(stationList, noPlace);
  auto weather = makeClient();
  updateAndSettle(*weather);
  EXPECT_TRUE(weather->current().has_value());
}

TEST_F(AmbientWeatherTest, ReadingsOutsideTheAcceptedRangesOrIncompleteAreRejected) {
  // `change` edits the observation's properties before they are served; `accepted` says whether a
  // reading should come of it.
  struct Case {
    const char* name;
    std::function<void(Json& properties)> change;
    bool accepted;
  };
  auto set = [](const char* key, Json value) { return [key, value](Json& properties) { properties[key] = value; }; };
  // This alters only the number inside a measurement and leaves its other members, whereas set()
  // replaces the whole member. Both keep their own copy of the value, since the function runs long
  // after the helper has returned.
  auto setValue = [](const char* key, Json value) {
    return [key, value](Json& properties) { properties[key]["value"] = value; };
  };
  auto erase = [](const char* key) { return [key](Json& properties) { properties.erase(key); }; };
  // Both ends of each range are accepted: 85000 to 109000 Pa, 0 to 100 for humidity and -60 to 60
  // for temperature. The dew point may be missing or null, the other measurements and the
  // timestamp may not. The stamp from the day before is well formed but 87000 s old at 10:40, far
  // past the 7200 s limit.
  const std::vector<Case> cases = {
      {"as served", [](Json&) {}, true},
      {"pressure 84999 Pa", setValue("barometricPressure", 84999), false},
      {"pressure 85000 Pa", setValue("barometricPressure", 85000), true},
      {"pressure 109000 Pa", setValue("barometricPressure", 109000), true},
      {"pressure 109001 Pa", setValue("barometricPressure", 109001), false},
      {"humidity 100.5", setValue("relativeHumidity", 100.5), false},
      {"humidity 100", setValue("relativeHumidity", 100), true},
      {"humidity 0", setValue("relativeHumidity", 0), true},
      {"humidity -0.1", setValue("relativeHumidity", -0.1), false},
      {"temperature 60.1", setValue("temperature", 60.1), false},
      {"temperature 60", setValue("temperature", 60), true},
      {"temperature -60", setValue("temperature", -60), true},
      {"temperature -60.1", setValue("temperature", -60.1), false},
      {"temperature null", setValue("temperature", nullptr), false},
      {"temperature as text", setValue("temperature", "15"), false},
      {"temperature without value", set("temperature", Json{{"unitCode", "wmoUnit:degC"}}), false},
      {"temperature a bare number", set("temperature", 15), false},
      {"no temperature", erase("temperature"), false},
      {"no humidity", erase("relativeHumidity"), false},
      {"no pressure", erase("barometricPressure"), false},
      {"no dew point", erase("dewpoint"), true},
      {"dew point null", setValue("dewpoint", nullptr), true},
      {"no timestamp", erase("timestamp"), false},
      {"timestamp a number", set("timestamp", 1714559400), false},
      {"timestamp without zone", set("timestamp", "2024-05-01T10:30:00"), false},
      {"timestamp with a blank", set("timestamp", "2024-05-01 10:30:00+00:00"), false},
      {"timestamp on 31 April", set("timestamp", "2024-04-31T10:30:00+00:00"), false},
      {"timestamp at hour 24", set("timestamp", "2024-05-01T24:00:00+00:00"), false},
      {"timestamp with trailing text", set("timestamp", "2024-05-01T10:30:00+00:00x"), false},
      {"timestamp in Z", set("timestamp", "2024-05-01T10:30:00Z"), true},
      {"timestamp with fractions", set("timestamp", "2024-05-01T10:30:00.250Z"), true},
      {"timestamp in another zone", set("timestamp", "2024-05-01T05:30:00-05:00"), true},
      {"timestamp from the day before", set("timestamp", "2024-04-30T10:30:00Z"), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Json observation = observationFixture("2024-05-01T10:30:00+00:00");
    test.change(observation["properties"]);
    serve(latest, observation);
    // Each case needs a new client, because an old one would keep its last good reading and hide
    // the rejection.
    auto weather = makeClient();
    updateAndSettle(*weather);
    EXPECT_EQ(weather->current().has_value(), test.accepted);
  }
}

TEST_F(AmbientWeatherTest, ObservationTimesAreReadInTheirZone) {
  const WallTime expected = Clocks::wallAt(1'714'559'400);  // 2024-05-01T10:30:00Z
  // The offset is subtracted to reach UTC: 05:30 at -05:00 and 16:00 at +05:30 are both 10:30.
  // Fractions of a second are kept.
  const std::vector<std::pair<std::string, WallTime>> stamps = {
      {"2024-05-01T10:30:00+00:00", expected},
      {"2024-05-01T05:30:00-05:00", expected},
      {"2024-05-01T16:00:00+05:30", expected},
      {"2024-05-01T10:30:00.25Z", expected + std::chrono::milliseconds(250)},
  };
  for (const auto& [stamp, at] : stamps) {
    SCOPED_TRACE(stamp);
    serve(latest, observationFixture(stamp));
    auto weather = readyClient();
    ASSERT_TRUE(weather->current().has_value());
    EXPECT_EQ(weather->current()->at, at);
  }
  // Years no observation has, whose seconds would overflow the clock, are no timestamp at all.
  for (const char* stamp : {"9999-12-31T23:59:59Z", "0001-01-01T00:00:00Z"}) {
    SCOPED_TRACE(stamp);
    serve(latest, observationFixture(stamp));
    auto weather = makeClient();
    updateAndSettle(*weather);
    // For the year 9999 this shows that the stamp itself is refused: a merely future one would
    // count as fresh and give a reading.
    EXPECT_EQ(weather->current(), std::nullopt);
  }
}

TEST_F(AmbientWeatherTest, UnusableStationListsAndIdentifiersAreNotFollowed) {
  struct Case {
    const char* name;
    std::function<void(Json& list)> change;
    std::string observationTarget;  // empty: nothing is asked after the station list
  };
  auto id = [](Json value) { return [value](Json& list) { list["features"][0]["properties"]["stationIdentifier"] = value; }; };
  // The identifier becomes part of the next request's path, so only 1 to 16 ASCII letters and
  // digits are accepted. A slash, a question mark or an encoded slash could turn the request to
  // another resource.
  const std::vector<Case> cases = {
      {"a path", id("../x"), ""},
      {"a query", id("KMHK?x=1"), ""},
      {"an encoded slash", id("K%2FX"), ""},
      {"17 characters", id("ABCDEFGHIJKLMNOPQ"), ""},
      {"empty", id(""), ""},
      {"not ASCII", id("K\xC3\x85X"), ""},
      {"a number", id(42), ""},
      {"no identifier", [](Json& list) { list["features"][0]["properties"].erase("stationIdentifier"); }, ""},
      {"no stations", [](Json& list) { list["features"] = Json::array(); }, ""},
      {"features not a list", [](Json& list) { list["features"] = Json::object(); }, ""},
      {"16 letters and digits", id("ABCDEFGH12345678"), "/stations/ABCDEFGH12345678/observations/latest"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Json list = stationsFixture();
    test.change(list);
    serve(stationList, list);
    const std::size_t before = server.targets().size();
    auto weather = makeClient();
    updateAndSettle(*weather);
    const Targets targets = server.targets();
    // With an unusable identifier the chain ends after the station list, and no observation is
    // requested.
    Targets expected = {homePoints, stationList};
    if (!test.observationTarget.empty()) expected.push_back(test.observationTarget);
    EXPECT_EQ(Targets(targets.begin() + before, targets.end()), expected);
  }
}

TEST_F(AmbientWeatherTest, AStationListOffTheServicesOriginIsNotRequested) {
  LoopbackHttpServer elsewhere;
  // The other server offers a valid list, so a client that followed the address would get through
  // and be noticed.
  elsewhere.respondJson(stationList, stationsFixture().dump());
  const std::string port = std::to_string(server.port());
  const std::vector<std::pair<const char*, Json>> addresses = {
      {"another service", elsewhere.address(stationList)},
      {"another host name", "http://localhost:" + port + stationList},
      {"https on another host", std::string("https://weather.example") + stationList},
      {"the same host over https", "https://127.0.0.1:" + port + stationList},
      {"another scheme", "ftp://127.0.0.1:" + port + stationList},
      {"a relative address", stationList},
      {"not an address", "stations please"},
      {"not a text", 42},
  };
  for (const auto& [name, address] : addresses) {
    SCOPED_TRACE(name);
    serve(homePoints, {{"properties", {{"observationStations", address}}}});
    const std::size_t before = server.targets().size();
    auto weather = makeClient();
    updateAndSettle(*weather);
    // Only the points entry was requested; the address it names was refused before anything was
    // sent.
    EXPECT_EQ(server.targets().size(), before + 1);
    EXPECT_EQ(weather->current(), std::nullopt);
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(AmbientWeatherTest, OversizedOrMalformedBodiesFailTheChain) {
  const std::string points = pointsFixture(server.address(stationList)).dump();
  const std::size_t cap = AmbientWeatherSession::maxBodyBytes;
  // The points object opens one level; brackets inside a text, even after an escaped quote, open none.
  const auto nestedPoints = [&](int depth) {
    Json deep = Json::array();
    // For depth 64 the points object is level 1 and the innermost array one more; the loop adds 62
    // arrays, which makes 64. Json::array is needed to wrap the value in a new array for certain.
    for (int level = 2; level < depth; ++level) deep = Json::array({deep});
    Json body = pointsFixture(server.address(stationList));
    body["deep"] = deep;
    // The leading quote is escaped when written out. A depth count that took it for the end of the
    // text would see 100 open brackets and refuse a body that is within the limit.
    body["text"] = "\"" + std::string(100, '[');
    return body.dump();
  };
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"padded to the cap", points + std::string(cap - points.size(), ' ')},
      {"nested 64 deep", nestedPoints(64)},
      {"nested 65 deep", nestedPoints(65)},
      {"one byte over the cap", points + std::string(cap + 1 - points.size(), ' ')},
      {"nested a million deep", std::string(cap / 2, '[') + std::string(cap / 2, ']')},
      {"cut short", points.substr(0, points.size() / 2)},
      {"not JSON", "<html>busy</html>"},
      {"empty", ""},
  };
  for (const auto& [name, body] : bodies) {
    SCOPED_TRACE(name);
    server.respond(homePoints, {200, {}, body});
    const std::size_t before = server.targets().size();
    auto weather = makeClient();
    updateAndSettle(*weather);
    // The two bodies that should pass are picked by name, so these strings must match the table
    // above. The conversion makes the comparison go by content, not by pointer.
    const bool whole = std::string(name) == "padded to the cap" || std::string(name) == "nested 64 deep";
    EXPECT_EQ(server.targets().size(), before + (whole ? 3 : 1));
    EXPECT_EQ(weather->current().has_value(), whole);
  }
}

TEST_F(AmbientWeatherTest, PositionsOffTheGlobeAreIgnored) {
  auto weather = makeClient();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN needs its own cases, because each ordered comparison with it is false and a test for "too
  // large or too small" lets it through.
  for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{
           {nan, homeLon}, {homeLat, nan}, {inf, homeLon}, {90.5, homeLon}, {homeLat, -180.5}}) {
    updateAndSettle(*weather, lat, lon);
  }
  EXPECT_TRUE(server.targets().empty());
  // No time has passed, so this also shows that the ignored positions did not start the wait that
  // follows a failure.
  updateAndSettle(*weather);
  EXPECT_EQ(server.targets().size(), 3u);
}

TEST_F(AmbientWeatherTest, DestroyingTheClientAbortsARequestToAHungService) {
  server.respond(homePoints, {200, {}, pointsFixture(server.address(stationList)).dump(), 60});
  auto weather = makeClient();
  weather->update(homeLat, homeLon);
  // The request has to be at the server first, or the client might be destroyed with nothing under
  // way.
  ASSERT_TRUE(server.waitForRequests(1));
  // This is the real uptime, not the settable clock, since the duration of the destructor itself
  // is measured. The answer is held back for 60 s, so a result below 5 s means the request was
  // aborted.
  const double start = uptime();
  weather.reset();
  EXPECT_LT(uptime() - start, 5) << "destruction waited on the service";
  EXPECT_EQ(server.targets().size(), 1u);
}

TEST_F(AmbientWeatherTest, ConcurrentCallersSeeOneChainAtATime) {
  auto weather = makeClient();
  // The threads spin on this flag until all are created, so that their first updates collide as
  // closely as possible.
  std::atomic<bool> go = false;
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int cycle = 0; cycle < 200; ++cycle) {
        weather->update(homeLat, homeLon);
        (void)weather->densityAltitude();
      }
    });
  }
  go = true;
  // The threads use the client and the flag by reference and must have ended before these go out
  // of scope.
  for (std::thread& caller : callers) caller.join();
  // The last chain can outlive the callers, because update() does not wait for it.
  settle(*weather);
  // 800 updates lead to a single chain: those during it send nothing, and as the clocks stand
  // still nothing is due afterwards.
  EXPECT_EQ(server.targets(), (Targets{homePoints, stationList, latest}));
  EXPECT_TRUE(weather->densityAltitude().has_value());
}

}  // namespace
}  // namespace vantrel

/*
 * Runs the weather session against loopback HTTP servers to pin down which addresses it accepts,
 * what it sends and when it gives up. get() hands back the body even of an error answer, and
 * nullopt when a request is refused, too large, too slow or cancelled. Several tests also look at
 * the requests the servers recorded, because nullopt alone does not tell a refusal before sending
 * from a failure afterwards.
 */
#include "gps/AmbientWeatherSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Uptime.h"
#include "support/LoopbackHttpServer.h"

namespace vantrel {
namespace {

using test::LoopbackHttpServer;

TEST(AmbientWeatherSession, OnlyHttpsOrAServiceOnThisComputerIsABase) {
  for (const char* base : {"https://api.weather.gov", "https://api.weather.gov/", "https://weather.example:8443/api",
                           "http://127.0.0.1:8080", "http://127.0.0.2", "http://localhost:1234/", "http://[::1]:99"}) {
    EXPECT_NO_THROW(AmbientWeatherSession{base}) << base;
  }
  // The host has to match as a whole: 127.0.0.1.example.com merely starts like a loopback address
  // and names a foreign host.
  for (const char* base : {"http://api.weather.gov", "ftp://api.weather.gov", "api.weather.gov", "", "https://",
                           "http://127.0.0.1.example.com", "http://localhost.example.com", "file:///tmp"}) {
    EXPECT_THROW(AmbientWeatherSession{base}, std::invalid_argument) << base;
  }
  EXPECT_EQ(AmbientWeatherSession("https://api.weather.gov//").baseAddress(), "https://api.weather.gov");
}

TEST(AmbientWeatherSession, FollowsOnlyAddressesOnTheServicesOrigin) {
  const AmbientWeatherSession session("https://api.weather.gov");
  // Scheme, host and port must all agree with the base. Letter case does not count, and port 443
  // equals no port, being the https default. The address with a line break is refused although its
  // host matches, since the break could add a header line to the request.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://api.weather.gov/gridpoints/TOP/31,80/stations", true},
      {"HTTPS://API.Weather.gov/gridpoints/TOP/31,80/stations", true},
      {"https://api.weather.gov:443/stations", true},
      {"http://api.weather.gov/gridpoints/TOP/31,80/stations", false},  // plain http
      {"https://api.weather.gov:8443/stations", false},                 // another port
      {"https://weather.example/stations", false},
      {"https://api.weather.gov.weather.example/stations", false},
      {"https://api.weather.gov@weather.example/stations", false},  // user name, foreign host
      {"ftp://api.weather.gov/stations", false},
      {"file:///etc/passwd", false},
      {"/gridpoints/TOP/31,80/stations", false},  // relative
      {"//api.weather.gov/stations", false},
      {"https://api.weather.gov/stations\r\nHost: weather.example", false},
      {"", false},
  };
  for (const auto& [address, followed] : cases) {
    EXPECT_EQ(session.followable(address).has_value(), followed) << address;
  }
}

TEST(AmbientWeatherSession, SendsTheHeadersAndReturnsTheBodyWhateverTheStatus) {
  LoopbackHttpServer server;
  server.respond("/a", {503, {}, "busy"});
  AmbientWeatherSession session(server.address());
  EXPECT_EQ(session.get(server.address("/a")), "busy");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("Accept"), "application/geo+json");
  EXPECT_EQ(requests[0].header("User-Agent"), "VantrelLog/1.0 (Linux)");
}

TEST(AmbientWeatherSession, RedirectsAreFollowedOnlyOnTheOrigin) {
  LoopbackHttpServer server;
  LoopbackHttpServer elsewhere;
  // This Location is relative and is resolved against the server's address; the one for /away is
  // absolute and names the other server's port, which makes it another origin.
  server.respond("/old", {301, {{"Location", "/new"}}, ""});
  server.respond("/new", {200, {}, "moved here"});
  server.respond("/away", {302, {{"Location", elsewhere.address("/new")}}, ""});
  server.respond("/loop", {302, {{"Location", "/loop"}}, ""});
  elsewhere.respond("/new", {200, {}, "foreign"});
  AmbientWeatherSession session(server.address());

  EXPECT_EQ(session.get(server.address("/old")), "moved here");
  EXPECT_EQ(session.get(server.address("/away")), std::nullopt);
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(session.get(server.address("/loop")), std::nullopt);
  // /old and /new make two requests and /away one. /loop makes one first request and then one for
  // each redirect allowed before get() gives up.
  EXPECT_EQ(server.targets().size(), 2u + 1u + 1u + AmbientWeatherSession::maxRedirects);
}

TEST(AmbientWeatherSession, BodiesAreCapped) {
  LoopbackHttpServer server;
  server.respond("/full", {200, {}, std::string(AmbientWeatherSession::maxBodyBytes, 'x')});
  // The cap itself is still accepted; a single byte more loses the whole body instead of
  // shortening it.
  server.respond("/over", {200, {}, std::string(AmbientWeatherSession::maxBodyBytes + 1, 'x')});
  AmbientWeatherSession session(server.address());
  EXPECT_EQ(session.get(server.address("/full")).value_or("").size(), AmbientWeatherSession::maxBodyBytes);
  EXPECT_EQ(session.get(server.address("/over")), std::nullopt);
}

TEST(AmbientWeatherSession, ARequestTimesOut) {
  LoopbackHttpServer server;
  server.respond("/slow", {200, {}, "late", 30});
  // The second argument is the time limit in seconds, here 0.2 against an answer held back for 30.
  AmbientWeatherSession session(server.address(), 0.2);
  const double start = uptime();
  EXPECT_EQ(session.get(server.address("/slow")), std::nullopt);
  EXPECT_LT(uptime() - start, 10);  // far below the server's delay
}

TEST(AmbientWeatherSession, CancelAbortsAHungRequestAndEveryLaterOne) {
  LoopbackHttpServer server;
  server.respond("/hung", {200, {}, "late", 30});
  server.respond("/quick", {200, {}, "quick"});
  AmbientWeatherSession session(server.address());
  // get() blocks until it has a result, so it runs on its own thread while this one cancels.
  auto result = std::async(std::launch::async, [&] { return session.get(server.address("/hung")); });
  // Without this wait cancel() could run before the request was sent, and the abort of a hung
  // request would go untested.
  ASSERT_TRUE(server.waitForRequests(1));
  session.cancel();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), std::nullopt);
  EXPECT_EQ(session.get(server.address("/quick")), std::nullopt);
  // The count is still one: after cancel() the request for /quick was refused without reaching the
  // server.
  EXPECT_EQ(server.targets().size(), 1u);
}

}  // namespace
}  // namespace vantrel

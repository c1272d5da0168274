// The GPS lamp and switch, the density altitude shown while no car is connected, and the weather
// and phone-dashboard switches.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

#include "appmodel/AppModelFixture.h"
#include "gps/AmbientWeather.h"
#include "sim/SimGPS.h"
#include "support/HeldGpsSource.h"
#include "support/LoopbackHttpServer.h"
#include "support/WeatherFixtures.h"

namespace vantrel::test {
namespace {

using namespace weather;
using Kind = LoggerEngine::Phase::Kind;
using Light = AppModel::GpsLight;

// Only the type varies between tests; the position is fixed. Its four decimals make the rounding
// visible when it is remembered: 48.8566, 2.3522 becomes "48.86,2.35".
UBX::Fix fixOfType(std::uint8_t type) {
  UBX::Fix fix;
  fix.fixType = type;
  fix.latitude = 48.8566;
  fix.longitude = 2.3522;
  return fix;
}

// One call drives most of these tests: refreshGpsLight sets the lamp, remembers a good position
// and starts or collects the weather lookup behind daStandalone. Settings, the weather client and
// other fakes are put in place before the model starts; the GPS source goes into its state
// afterwards.
class AppModelSwitches : public AppModelFixture, public testing::Test {
 protected:
  /// A model whose GPS source is `source` (none: no source).
  AppModel& startWith(std::shared_ptr<HeldGpsSource> source) {
    start();
    state().gps = std::move(source);
    return *model_;
  }

  /// The weather service on loopback: a station by London, 15 °C, dew point 10 °C, 1013.25 hPa.
  void serveWeather() {
    // The three answers form a chain: the point's answer names the station list, and the station
    // found there leads to its latest observation. The first path holds the position with two
    // decimals, exactly as last_position is written in the tests, so a lookup for any other place
    // does not match it.
    server_.respondJson("/points/51.50,-0.12", pointsFixture(server_.address("/stations")).dump());
    server_.respondJson("/stations", stationsFixture("EGLC", 51.5, -0.1).dump());
    // The observation is dated 600 s before the real system time, so it is ten minutes old
    // whenever the test runs. A fixed date would grow older with each run.
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    server_.respondJson("/stations/EGLC/observations/latest", observationFixture(isoTime(now - 600)).dump());
    fakes_.weather = std::make_shared<AmbientWeather>(server_.address());
  }

  /// Ticks the lamp until the weather client has its reading.
  bool weatherArrives() {
    // The same call that starts a lookup also picks up its result, so it is repeated while events
    // are pumped. The result is false if no figure appears before the wait ends.
    return pumpUntil([&] {
      model_->refreshGpsLight();
      return model_->state().daStandalone.has_value();
    });
  }

  LoopbackHttpServer server_;
};

// MARK: the lamp

TEST_F(AppModelSwitches, TheLampFollowsTheLinkThenTheFix) {
  // A link or a fresh fix is each enough for the connected light. Only when both are absent is the
  // source still looking, and with no source at all, checked after the loop, the lamp is off.
  const struct {
    const char* name;
    bool link;
    bool fresh;
    Light light;
  } cases[] = {
      {"linked, no fix yet", true, false, Light::connected},
      {"a fresh fix over a dropped link", false, true, Light::connected},
      {"still scanning", false, false, Light::looking},
  };
  for (const auto& c : cases) {
    auto source = std::make_shared<HeldGpsSource>();
    source->link = c.link;
    source->fresh = c.fresh;
    startWith(source).refreshGpsLight();
    EXPECT_EQ(model_->state().gpsLight, c.light) << c.name;
  }
  startWith(nullptr).refreshGpsLight();
  EXPECT_EQ(model_->state().gpsLight, Light::off);
}

// MARK: the position

TEST_F(AppModelSwitches, AFresh3DFixIsRememberedToTwoDecimals) {
  auto source = std::make_shared<HeldGpsSource>();
  source->fix = fixOfType(3);
  startWith(source).refreshGpsLight();
  EXPECT_EQ(model_->settings().string("last_position"), "48.86,2.35");
}

TEST_F(AppModelSwitches, A2DFixSavesNothingAndTheRememberedPositionIsUsed) {
  writeData("settings.txt", "last_position=51.50,-0.12\n");
  serveWeather();
  auto source = std::make_shared<HeldGpsSource>();
  // This fix carries a position too, a different one from the saved one. Had it been used, the
  // setting would read "48.86,2.35" and the weather would be asked for at a path with no answer
  // set up.
  source->fix = fixOfType(2);
  startWith(source);
  ASSERT_TRUE(weatherArrives());
  EXPECT_EQ(model_->settings().string("last_position"), "51.50,-0.12");
  // 15 °C, dew point 10 °C at 1013.25 hPa is 173.39 ft.
  EXPECT_EQ(model_->state().daStandalone, 173);
}

TEST_F(AppModelSwitches, ARememberedPositionNeedsExactlyTwoNumbers) {
  // The form is strict: "1, 2" is refused for its space although it holds two numbers, and ",,"
  // because its fields are empty. The weather is ready to answer, so silence here means the
  // position was rejected.
  for (const char* saved : {"1,2,3", "1", "1, 2", ",,"}) {
    writeData("settings.txt", std::string("last_position=") + saved + "\n");
    serveWeather();
    startWith(nullptr).refreshGpsLight();
    EXPECT_FALSE(fakes_.weather->inFlight()) << saved;
    EXPECT_TRUE(server_.targets().empty()) << saved;
  }
}

TEST_F(AppModelSwitches, TheFigureGoesWhileLiveReplayingOrSwitchedOff) {
  writeData("settings.txt", "last_position=51.50,-0.12\n");
  serveWeather();
  startWith(nullptr);
  ASSERT_TRUE(weatherArrives());

  state().engine = LoggerEngine::make({});
  state().status.phase = LoggerEngine::Phase::live();
  model_->refreshGpsLight();
  EXPECT_EQ(model_->state().daStandalone, std::nullopt) << "live";
  state().engine.reset();
  state().status.phase = LoggerEngine::Phase::idle();
  // The figure has to come back before each next step. Otherwise the following check for no figure
  // would pass without showing that the new condition removed it.
  ASSERT_TRUE(weatherArrives());

  state().replay = std::make_shared<ReplaySource>(
      home_.folder().write(data("pulls/pull.csv"), "Time (sec),RPM (rpm)\n0,1\n1,1\n"), std::vector<ParamDef>{});
  model_->refreshGpsLight();
  EXPECT_EQ(model_->state().daStandalone, std::nullopt) << "replaying";
  state().replay.reset();
  ASSERT_TRUE(weatherArrives());

  // The switch saves "0" at once, while the figure is checked only after the next refresh, the
  // call that takes it away.
  model_->setWeatherLookup(false);
  EXPECT_FALSE(model_->weatherLookup());
  EXPECT_EQ(model_->settings().string("weather"), "0");
  model_->refreshGpsLight();
  EXPECT_EQ(model_->state().daStandalone, std::nullopt) << "switched off";
}

// MARK: the GPS switch

TEST_F(AppModelSwitches, TheSimulatedGpsRunsOnTheSessionsSimulator) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  const std::shared_ptr<LoggerEngine> engine = connect();
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30));

  model_->toggleGps();
  const auto* gps = dynamic_cast<const SimGPS*>(model_->state().gps.get());
  ASSERT_NE(gps, nullptr);
  // The pointers are compared, not the readings: the GPS must run on the very simulator the engine
  // uses, not on a second one that would drive separately.
  EXPECT_EQ(gps->simulator(), engine->sim());
  EXPECT_EQ(model_->settings().string("gps"), "on");

  model_->toggleGps();
  EXPECT_FALSE(model_->state().gps);
  EXPECT_EQ(model_->settings().string("gps"), "off");
}

// MARK: the phone dashboard

TEST_F(AppModelSwitches, AShortTokenIsReplacedAndTheSavedOneReused) {
  // This token has 15 characters and is replaced by 32 hexadecimal digits. The 16 characters in
  // the next test are kept, so the shortest accepted length lies exactly there.
  writeData("settings.txt", "web_token=0123456789abcde\n");
  start();
  model_->setDashboardOn(true);
  const std::string token = model_->settings().string("web_token").value_or("");
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
  EXPECT_TRUE(model_->state().dashboardOn);
  EXPECT_EQ(model_->settings().string("web_dashboard"), "on");

  model_->setDashboardOn(false);
  EXPECT_FALSE(model_->state().dashboardOn);
  EXPECT_EQ(model_->settings().string("web_dashboard"), "off");
  model_->setDashboardOn(true);
  // Both starts received the one token saved at the first, so turning the dashboard off and on
  // does not break a link the phone already has.
  EXPECT_EQ(fakes_.dashboard->startTokens, (std::vector<std::string>{token, token}));
}

TEST_F(AppModelSwitches, WithoutANetworkAddressTheLinkNamesThisComputer) {
  writeData("settings.txt", "web_token=0123456789abcdef\n");
  fakes_.dashboard->hasAddress = false;
  start();
  model_->copyDashboardLink();
  EXPECT_EQ(fakes_.desktop.clipboardText, "http://<this computer>:8733/?token=0123456789abcdef");
  // The model is not restarted in between: the address is asked for again at each copy, so a
  // network that comes up later appears in the next link.
  fakes_.dashboard->hasAddress = true;
  model_->copyDashboardLink();
  EXPECT_EQ(fakes_.desktop.clipboardText, "http://192.0.2.1:8733/?token=0123456789abcdef");
}

}  // namespace
}  // namespace vantrel::test

/*
 * Starts a model on a data folder prepared with chosen files and checks the state it comes up
 * with. A table of settings texts drives one parameterised test that compares nine values with
 * their expected ones, and smaller fixtures cover the files made at start, the performance timer,
 * the dashboard token, the shift light and the tick. Files have to be written before start(),
 * because that is where they are read. The flash and signal tests call onTick() themselves, and
 * one test lets the real timer run in the event loop.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <regex>

#include "appmodel/AppModelFixture.h"

namespace vantrel::test {
namespace {

// What the model holds after start-up; each case names only what differs from a fresh start.
struct Started {
  // These defaults are themselves under test: the case "NoSettings" expects an untouched Started.
  // Changing one changes the expectation of each case that does not name the field.
  bool simulate = false;
  // No value stands for the automatic search, which both a missing setting and "auto" give. The
  // comparison is exact: "Auto" is taken as a path.
  std::optional<std::string> openportPath;
  std::optional<std::string> widebandPort;
  // Also the fallback for a kind that is not known, such as "foo".
  std::string widebandKind = "innovate";
  bool extended = true;
  std::int64_t shiftRpm = 7200;
  std::int64_t page = 0;
  bool dashboardOn = false;
  // A count rather than a flag, so a second request during start-up would show.
  int gpsRequests = 0;
};

struct StartCase {
  // This becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::string settings;  // "settings.txt"; none written when empty
  Started expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase. Failures then show the case's name instead of its bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// With these two user pages the highest page kept is 3: "page=3" stays, while "page=4" and
// "page=5" fall back to 0. Adding a page here would shift that limit and the cases around it.
const std::string twoPages = "page A\npage B\n";

class AppModelStart : public AppModelFixture, public testing::TestWithParam<StartCase> {};

TEST_P(AppModelStart, ReadsTheConnectionChoicesPageAndSwitches) {
  const StartCase& c = GetParam();
  // Skipping the write leaves the file out altogether, which is a different start from an empty
  // file.
  if (!c.settings.empty()) writeData("settings.txt", c.settings);
  writeData("pages.txt", twoPages);
  const AppModel::State& s = start().state();
  EXPECT_EQ(s.simulate, c.expected.simulate);
  EXPECT_EQ(s.openportPath, c.expected.openportPath);
  EXPECT_EQ(s.widebandPort, c.expected.widebandPort);
  EXPECT_EQ(s.widebandKind, c.expected.widebandKind);
  EXPECT_EQ(s.extended, c.expected.extended);
  EXPECT_EQ(s.shiftRpm, c.expected.shiftRpm);
  EXPECT_EQ(s.page, c.expected.page);
  EXPECT_EQ(s.dashboardOn, c.expected.dashboardOn);
  EXPECT_EQ(fakes_.gpsRequests, c.expected.gpsRequests);
}

// Many cases pair an accepted value with a near miss. The wideband kind is trimmed and
// lower-cased, so "AEM " gives "aem", while "none" for its port is matched exactly and "None"
// becomes a path. "lm1_port" and "lm1" serve when "wideband_port" is missing, and "wideband_port"
// wins even when it comes later in the file. A number has to fill the whole value, so "6500rpm"
// leaves 7200. The page is limited at the top alone, so -1 stays. GPS needs exactly "on" and is
// not requested while simulating.
INSTANTIATE_TEST_SUITE_P(
    Settings, AppModelStart,
    testing::Values(
        StartCase{"NoSettings", "", {}},
        StartCase{"SimulateYes", "simulate=yes\n", {.simulate = true}},
        StartCase{"SimulateOther", "simulate=on\n", {}},
        StartCase{"WidebandUpperCaseWithBlank", "wideband=AEM \n", {.widebandKind = "aem"}},
        StartCase{"WidebandCan", "wideband=CAN\n", {.widebandKind = "can"}},
        StartCase{"WidebandUnknown", "wideband=foo\n", {.widebandKind = "innovate"}},
        StartCase{"WidebandPortNone", "wideband_port=none\n", {}},
        StartCase{"WidebandPortEmpty", "wideband_port=\n", {}},
        StartCase{"WidebandPortNoneUpperCase", "wideband_port=None\n", {.widebandPort = "None"}},
        StartCase{"OnlyLm1Port", "lm1_port=/dev/ttyUSB1\n", {.widebandPort = "/dev/ttyUSB1"}},
        StartCase{"WidebandPortBeforeLm1", "lm1=/dev/ttyUSB2\nwideband_port=/dev/ttyACM0\n",
                  {.widebandPort = "/dev/ttyACM0"}},
        StartCase{"OnlyLm1", "lm1=/dev/ttyUSB2\n", {.widebandPort = "/dev/ttyUSB2"}},
        StartCase{"OpenportAuto", "openport=auto\n", {}},
        StartCase{"OpenportCapitalAuto", "openport=Auto\n", {.openportPath = "Auto"}},
        StartCase{"OpenportPath", "openport=/dev/ttyACM3\n", {.openportPath = "/dev/ttyACM3"}},
        StartCase{"ExtendedOff", "extended=no\n", {.extended = false}},
        StartCase{"ShiftRpm", "shift_rpm=6500\n", {.shiftRpm = 6500}},
        StartCase{"ShiftRpmNotANumber", "shift_rpm=6500rpm\n", {}},
        StartCase{"PageBeyondTheUserPages", "page=5\n", {}},
        StartCase{"PageOfTheLastUserPage", "page=3\n", {.page = 3}},
        StartCase{"PageOneBeyond", "page=4\n", {}},
        StartCase{"NegativePageStays", "page=-1\n", {.page = -1}},
        StartCase{"DashboardOffUpperCase", "web_dashboard=OFF\n", {}},
        StartCase{"DashboardAnyOtherValue", "web_dashboard=on\n", {.dashboardOn = true}},
        StartCase{"GpsOn", "gps=on\n", {.gpsRequests = 1}},
        StartCase{"GpsOnUpperCase", "gps=ON\n", {}},
        StartCase{"GpsOnWhileSimulating", "gps=on\nsimulate=yes\n", {.simulate = true}}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

class AppModelFreshStart : public AppModelFixture, public testing::Test {};

TEST_F(AppModelFreshStart, MakesThePullsFolderAndTheOilGaugeFileButNoSettingsFile) {
  const AppModel& model = start();
  EXPECT_EQ(model.dataFolder(), dataFolder());
  EXPECT_TRUE(std::filesystem::is_directory(dataFolder() / "pulls"));
  EXPECT_TRUE(hasData("aux-gauge.txt"));
  EXPECT_FALSE(hasData("settings.txt"));
  EXPECT_FALSE(hasData("pages.txt"));
  EXPECT_TRUE(model.state().pages.empty());
  EXPECT_TRUE(model.state().configNotes.empty());
  // No dashboard was started: without the setting it stays off and no token is made.
  EXPECT_TRUE(fakes_.dashboard->startTokens.empty());
  EXPECT_EQ(model.state().status.phase, LoggerEngine::Phase::idle());
  EXPECT_FALSE(model.state().engine);
  EXPECT_FALSE(model.simulating());
  EXPECT_FALSE(model.recording());
}

TEST_F(AppModelFreshStart, ReadsTheUserPages) {
  writeData("pages.txt", "page Track day\n  group Engine\n    gauge rpm round big amber\n");
  const AppModel& model = start();
  ASSERT_EQ(model.state().pages.size(), 1u);
  EXPECT_EQ(model.state().pages[0].name, "Track day");
  // at() throws on a missing group or gauge, which GoogleTest reports as a failure of this test.
  EXPECT_EQ(model.state().pages[0].groups.at(0).gauges.at(0).key, "rpm");
}

TEST_F(AppModelFreshStart, NotesAnUnusableOilGaugeFile) {
  writeData("aux-gauge.txt", "nonsense\n");
  const AppModel& model = start();
  // One bad line gives two notes in this order: first the line that was ignored, then the verdict
  // on the whole file, since no channel was left.
  EXPECT_EQ(model.state().configNotes,
            (std::vector<std::string>{
                "aux-gauge.txt line not understood, ignored: nonsense",
                "aux-gauge.txt has no channel that could be understood - the PC's oil mapping is used instead"}));
}

TEST_F(AppModelFreshStart, SimulateSettingMakesTheSimulatorsPerformanceTimer) {
  // "true" switches the simulator on just as "yes" does, although "on" does not.
  writeData("settings.txt", "simulate=true\nperf_min_throttle=60\nperf_rollout_ft=1\n");
  const AppModel& model = start();
  ASSERT_TRUE(model.state().perf);
  EXPECT_EQ(model.state().perf->kind(), std::optional<std::string>("sim"));
  EXPECT_EQ(model.state().perf->minThrottle(), 60.0);
  EXPECT_EQ(model.state().perf->rolloutFt(), 1.0);
  EXPECT_TRUE(model.simulating());
}

TEST_F(AppModelFreshStart, RealPerformanceTimerHasNoKindAndDefaults) {
  const AppModel& model = start();
  ASSERT_TRUE(model.state().perf);
  EXPECT_EQ(model.state().perf->kind(), std::nullopt);
  EXPECT_EQ(model.state().perf->minThrottle(), 75.0);
  EXPECT_EQ(model.state().perf->rolloutFt(), 0.0);
}

class AppModelDashboardToken : public AppModelFixture, public testing::Test {};

// Sixteen characters is the shortest token shown to be kept; the next test takes one character
// less and gets a new token.
TEST_F(AppModelDashboardToken, SixteenCharactersAreKept) {
  writeData("settings.txt", "web_dashboard=on\nweb_token=0123456789abcdef\n");
  start();
  EXPECT_EQ(fakes_.dashboard->startTokens, std::vector<std::string>{"0123456789abcdef"});
  EXPECT_EQ(model_->settings().string("web_token"), "0123456789abcdef");
}

TEST_F(AppModelDashboardToken, FifteenCharactersAreReplacedAndSaved) {
  writeData("settings.txt", "web_dashboard=on\nweb_token=0123456789abcde\n");
  start();
  ASSERT_EQ(fakes_.dashboard->startTokens.size(), 1u);
  const std::string token = fakes_.dashboard->startTokens[0];
  // regex_match has to cover the whole string, so this means exactly 32 lower-case hexadecimal
  // digits.
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
  // The new token takes the old one's line, and saving it adds no other settings to the file.
  EXPECT_EQ(readData("settings.txt"), "web_dashboard=on\nweb_token=" + token + "\n");
}

TEST_F(AppModelDashboardToken, MissingTokenIsMade) {
  writeData("settings.txt", "web_dashboard=yes\n");
  start();
  ASSERT_EQ(fakes_.dashboard->startTokens.size(), 1u);
  EXPECT_EQ(fakes_.dashboard->startTokens[0].size(), 32u);
  EXPECT_EQ(model_->settings().string("web_token"), fakes_.dashboard->startTokens[0]);
}

class AppModelDerived : public AppModelFixture, public testing::Test {};

TEST_F(AppModelDerived, ShiftLightIsOffWithoutSampleAndWhileIdle) {
  const AppModel& model = start();
  EXPECT_FALSE(model.shiftLightOn());
}

class AppModelTick : public AppModelFixture, public testing::Test {};

TEST_F(AppModelTick, PreciseTimerOfSixtySixMilliseconds) {
  const AppModel& model = start();
  EXPECT_TRUE(model.timer().isActive());
  // 66 ms gives about 15 ticks a second.
  EXPECT_EQ(model.timer().interval(), 66);
  EXPECT_EQ(model.timer().timerType(), Qt::PreciseTimer);
}

TEST_F(AppModelTick, FlashesTwoTicksOnTwoOff) {
  AppModel& model = start();
  std::string phases;
  for (int i = 0; i < 9; ++i) {
    model.onTick();
    phases += model.state().flashOn ? '1' : '0';
  }
  // The first "on" run is one tick long because the count is already 1 after the first call. Ticks
  // 2 and 3 are off, 4 and 5 on, 6 and 7 off, 8 and 9 on: the light is on while half the tick,
  // rounded down, is even.
  EXPECT_EQ(phases, "100110011");
  EXPECT_EQ(model.state().tick, 9);
}

TEST_F(AppModelTick, EachTickSignalsTheDisplayOnce) {
  AppModel& model = start();
  // The spy is attached after start(), so signals sent during start-up are not counted.
  QSignalSpy spy(&model, &AppModel::changed);
  model.onTick();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<AppModel::Aspects>(), AppModel::Aspects(AppModel::Aspect::display));
}

TEST_F(AppModelTick, TimerTicksInTheEventLoop) {
  const AppModel& model = start();
  // Two ticks show that the timer repeats instead of firing once. They need about 132 ms; the 5000
  // ms is just the limit for a slow computer.
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.state().tick >= 2; }, 5000));
}

}  // namespace
}  // namespace vantrel::test

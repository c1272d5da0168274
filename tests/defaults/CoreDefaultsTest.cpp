// The starting values of the core's records and classes: every way of making a type starts from
// them, so each is pinned here against the literal it must be.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "danger/DangerRule.h"
#include "definitions/Definitions.h"
#include "definitions/ProfileChannel.h"
#include "engine/CelWatch.h"
#include "engine/Extremes.h"
#include "engine/ListenRecorder.h"
#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "gps/AmbientWeather.h"
#include "gps/GpsFreshness.h"
#include "gps/PerfMeter.h"
#include "gps/PerfRun.h"
#include "link/DTC.h"
#include "link/TwinCheck.h"
#include "meters/CANDecoder.h"
#include "meters/CANFormat.h"
#include "meters/CANWideband.h"
#include "meters/EcotronsWideband.h"
#include "meters/EngineRunTime.h"
#include "meters/FourteenPoint7Wideband.h"
#include "meters/InnovateWideband.h"
#include "meters/SlcanAdapter.h"
#include "meters/WidebandScan.h"
#include "replay/LogSummary.h"
#include "replay/ReplaySource.h"
#include "settings/AuxGauge.h"
#include "settings/BrainSettings.h"
#include "settings/Gears.h"
#include "sim/SimEngine.h"
#include "sim/SimOpenPort.h"
#include "support/FakeSlcan.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

// The fields are compared as one list, so only the position ties a setting to its number: the
// third, agreement, must be 0.75 and the fourteenth, knockThreshold, -0.35. A new setting has to
// go in at the same place in both lists.
TEST(CoreDefaults, BreakInSettings) {
  const BrainSettings brain;
  // The casts are needed because a braced list refuses to narrow an integer variable to double.
  const std::vector<double> values = {
      double(brain.minRows),      double(brain.minDrives),   brain.agreement,         brain.fuelPct,
      brain.leanPct,              brain.timingPull,          brain.timingPullCap,     brain.timingAdd,
      brain.timingAddEpoch,       double(brain.knockFreeDrives), brain.boostStep,     brain.boostMargin,
      brain.avcsStep,             brain.knockThreshold,      brain.knockMinPedal,     double(brain.knockEvents),
      brain.wotPedal,             brain.fillStep,            double(brain.breakInMiles), double(brain.engineMiles)};
  EXPECT_EQ(values, (std::vector<double>{20, 2, 0.75, 5.0, 2.0, 1.0, 3.0, 0.5, 2.0, 4, 0.5, 2.0, 2.0, -0.35, 30.0, 2,
                                         80.0, 5.0, 3000, 0}));
}

TEST(CoreDefaults, EngineConfigurationPollsAt25HzWithTheBuiltInRulesAndSlowKeys) {
  // Must be made before the configuration, whose default pull folder lies under the home folder in
  // force when it is built.
  const test::ScopedHome home;
  const LoggerEngine::Config config;
  EXPECT_EQ(config.pollHz, 25.0);
  EXPECT_EQ(config.widebandKind, "innovate");
  EXPECT_EQ(config.canFormat, "auto");
  // These two are compared with what the program itself supplies, so the test pins where the
  // defaults come from and not their values.
  EXPECT_EQ(config.aux, AuxGauge::current());
  EXPECT_EQ(config.gears, Gears::standard());
  EXPECT_EQ(config.pullFolder, home.path() / "Documents" / "Vantrel Log" / "pulls");
  EXPECT_EQ(config.rules, DangerRule::rulesFromText(DangerRule::defaultText()));
  // Two empty rule lists would also be equal, so the comparison above proves nothing without this
  // check.
  EXPECT_FALSE(config.rules.empty());
  EXPECT_EQ(config.definitions, std::nullopt);
  EXPECT_EQ(config.sanityWindow, 5.0);
  // The vectors are compared element by element, so the order of the keys is pinned along with
  // their names.
  EXPECT_EQ(config.slowKeys, (std::vector<std::string>{"coolant", "intake_temp", "baro", "af_learn1", "tgv_l", "tgv_r",
                                                       "sidrive", "ethanol", "ethanol_raw"}));
}

// Checks the bare status record first, then an engine that was made but given nothing to do: it
// must be idle, not recording, and hold no latest sample.
TEST(CoreDefaults, EngineStatusAndAFreshEngine) {
  const LoggerEngine::Status status;
  EXPECT_EQ(status.recording, std::nullopt);
  EXPECT_EQ(status.lastSaved, std::nullopt);
  EXPECT_TRUE(status.definitionSources.empty());

  const test::ScopedHome home;
  const auto engine = LoggerEngine::make(LoggerEngine::Config());
  EXPECT_EQ(engine->status().phase, LoggerEngine::Phase::idle());
  EXPECT_EQ(engine->status().recording, std::nullopt);
  EXPECT_FALSE(engine->isRecording());
  EXPECT_EQ(engine->snapshot().extremes, Extremes());
  EXPECT_EQ(engine->snapshot().latest, std::nullopt);
  // Shows that the fresh Extremes compared with above is really empty on both sides.
  EXPECT_TRUE(Extremes().min.empty());
  EXPECT_TRUE(Extremes().max.empty());
}

TEST(CoreDefaults, PullAndListenNotesNameTheProgram) {
  EXPECT_EQ(PullNote::Context().program, PullNote::programLine());
  EXPECT_EQ(ListenRecorder::NoteFacts("slcan", "none").program, PullNote::programLine());
  // Guards the two comparisons above, which would also hold if every program line were empty.
  EXPECT_FALSE(PullNote::programLine().empty());
}

TEST(CoreDefaults, ChecksAndTroubleCodes) {
  // The median is left out of the initializer on purpose, so that its own default shows.
  const TwinCheck::Pair pair{.name = "boost", .extKey = "a", .stdKey = "b", .units = "psi", .tolerance = 1,
                             .ceiling = std::nullopt};
  // NaN is unequal even to itself, so an equality check could not pin this value; isnan is used
  // for such defaults throughout.
  EXPECT_TRUE(std::isnan(pair.median));

  const DTC::Report report;
  EXPECT_FALSE(report.status.read);
  EXPECT_FALSE(report.status.milOn);
  EXPECT_EQ(report.status.count, 0);
  EXPECT_TRUE(report.status.monitorsIncomplete.empty());

  EXPECT_EQ(CelWatch().status, std::nullopt);
}

// Two cables share one engine, and both must start with the same trouble codes and identifiers, so
// making the second must not depend on the first.
TEST(CoreDefaults, SimulatedCable) {
  const auto engine = std::make_shared<SimEngine>();
  const SimOpenPort first(engine);
  const SimOpenPort second(engine);
  // Goes over pointers so that the cables themselves are inspected and not copied.
  for (const SimOpenPort* sim : {&first, &second}) {
    EXPECT_EQ(sim->stored(), std::vector<std::uint16_t>{0x0420});
    EXPECT_EQ(sim->pending(), std::vector<std::uint16_t>{0x0301});
    EXPECT_EQ(sim->ecuID(), (Bytes{0xA6, 0x2A, 0x90, 0x40, 0x97}));
    EXPECT_EQ(sim->calID(), "AE5T110V");
    EXPECT_EQ(sim->cvn(), (Bytes{0x6A, 0x8E, 0xA8, 0xEC}));
  }
  EXPECT_EQ(SimOpenPort::absent(), (std::set<std::string, std::less<>>{"fb_knock", "fuel_press"}));
}

TEST(CoreDefaults, CarDefinitions) {
  const Definitions definitions;
  EXPECT_TRUE(definitions.enabled);
  // Stops the test when the count is wrong, since front() on an empty vector is undefined.
  ASSERT_EQ(definitions.profiles.size(), 1u);
  EXPECT_EQ(definitions.profiles.front(), Profile::builtIn());
  EXPECT_EQ(definitions.atlas, nullptr);
  EXPECT_EQ(ProfileChannel().role, std::nullopt);
}

TEST(CoreDefaults, Meters) {
  EXPECT_EQ(EngineRunTime().since, std::nullopt);
  // Only the first format is tried; -1 is the state before any frame has been decoded.
  EXPECT_EQ(CANDecoder(CANFormat::all.front()).state(), -1);
}

TEST(CoreDefaults, SerialWidebandsWaitWithNoFrameYet) {
  // Minus infinity works as a time without a special case: every real time is later, and the age
  // computed from it is infinite, beyond any finite limit. Equality is exact for it, unlike for
  // NaN.
  constexpr double never = -std::numeric_limits<double>::infinity();
  const InnovateWideband innovate("/dev/ttyUSB0");
  EXPECT_EQ(innovate.meterName(), "Innovate");
  EXPECT_EQ(innovate.mtsAt(), never);
  EXPECT_EQ(innovate.status(), "waiting for the meter");
  EXPECT_EQ(innovate.lastFrameAt(), never);

  const FourteenPoint7Wideband fourteenPoint7("/dev/ttyUSB0");
  EXPECT_EQ(fourteenPoint7.meterName(), "14Point7");
  EXPECT_EQ(fourteenPoint7.askedAt(), never);
  EXPECT_EQ(fourteenPoint7.answeredAt(), never);

  const EcotronsWideband ecotrons("/dev/ttyUSB0");
  EXPECT_EQ(ecotrons.askedAt(), never);
  EXPECT_EQ(ecotrons.lastFrameAt(), never);

  EXPECT_EQ(WidebandScan::Finding().kind, std::nullopt);
}

TEST(CoreDefaults, CanWidebandStartsWithoutAReading) {
  // Declared before the source that opens its path, so it is also destroyed after it.
  const test::FakeSlcan adapter(500);
  const CANWideband source(SlcanAdapter::openPath(adapter.path()), "aem", 0, 0, [](const std::string&) {}, false);
  // Both optional figures are empty, so a meter that has just been made cannot be mistaken for one
  // that read a value.
  EXPECT_EQ(source.reading(), (AFRReading{std::nullopt, std::nullopt, false, "CAN: starting", "CAN"}));
}

TEST(CoreDefaults, ReplayPlaysAtNormalSpeed) {
  const test::TempFolder folder;
  // Two rows are enough for a replay with somewhere to go, so position 0 is the start and not the
  // only place possible.
  const auto pull = folder.write("pull.csv", "Time,RPM (rpm)\n0,1000\n0.04,1100\n");
  const ReplaySource replay(pull, {});
  EXPECT_EQ(replay.speed, 1.0);
  EXPECT_EQ(replay.position, 0);
  EXPECT_TRUE(replay.playing);
}

TEST(CoreDefaults, GpsAndPerformance) {
  const AmbientWeather weather;
  EXPECT_FALSE(weather.current().has_value());
  EXPECT_FALSE(weather.densityAltitude().has_value());
  EXPECT_FALSE(weather.inFlight());


  const GpsFreshness freshness;
  EXPECT_EQ(freshness.tow, std::nullopt);
  EXPECT_EQ(freshness.at, 0);

  const PerfRun run;
  EXPECT_EQ(run.source, "?");
  // The run is stamped with the time of its making, so a literal cannot be pinned; a minute of
  // leeway covers the time since then.
  EXPECT_LE(std::chrono::system_clock::now() - run.when, std::chrono::minutes(1));
  for (const double figure : {run.t60, run.t100, run.t60ft, run.tEighth, run.tQuarter, run.trapEighth, run.trapQuarter,
                              run.launchThrottle, run.da}) {
    EXPECT_TRUE(std::isnan(figure));
  }
  // These two start at 0 and not at NaN. Ordering comparisons with NaN are false, whereas 0
  // compares normally with any later figure.
  EXPECT_EQ(run.peakMph, 0);
  EXPECT_EQ(run.seconds, 0);

  const PerfMeter::Roll roll;
  for (const double figure : {roll.last, roll.best, roll.startedAt, roll.launchThrottle}) EXPECT_TRUE(std::isnan(figure));

  const test::TempFolder folder;
  // The meter gets a temporary folder of its own, which keeps it apart from runs stored elsewhere
  // on the machine.
  const PerfMeter meter(folder.path(), std::nullopt, 75, 0);
  const PerfMeter::Snapshot snapshot = meter.snapshot();
  EXPECT_EQ(snapshot.status, "waiting for a standstill");
  EXPECT_EQ(snapshot.last, std::nullopt);
  EXPECT_EQ(snapshot.ignored, std::nullopt);
  EXPECT_TRUE(std::isnan(snapshot.mph));
  const std::pair<std::string, std::string> rolls[] = {{"r60130", "60 - 130 mph"}, {"r40100", "40 - 100 mph"}};
  // Runs parallel to the array above: index 0 is 60 to 130 and index 1 is 40 to 100 in both. The
  // snapshot must list its rolls in this same order.
  const std::pair<double, double> spans[] = {{60, 130}, {40, 100}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(snapshot.rolls[i].key, rolls[i].first);
    EXPECT_EQ(snapshot.rolls[i].label, rolls[i].second);
    EXPECT_EQ(snapshot.rolls[i].from, spans[i].first);
    EXPECT_EQ(snapshot.rolls[i].to, spans[i].second);
    EXPECT_TRUE(std::isnan(snapshot.rolls[i].last));
    EXPECT_TRUE(std::isnan(snapshot.rolls[i].best));
  }
}

TEST(CoreDefaults, LogSummary) {
  const LogSummary summary;
  EXPECT_EQ(summary.when, std::nullopt);
  EXPECT_TRUE(std::isnan(summary.maxRpm));
  EXPECT_TRUE(std::isnan(summary.maxBoost));
  EXPECT_TRUE(std::isnan(summary.minAfr));
  // Unlike the figures above, this one starts at 0, so a log without knock figures reads 0 and not
  // NaN.
  EXPECT_EQ(summary.minKnock, 0);
}

}  // namespace
}  // namespace vantrel

/*
 * Drives PerfMeter with made-up speed samples and checks the times it works out. A standstill arms
 * the meter, passing 1 mph launches a run, and stopping, lifting after the quarter mile or passing
 * 90 s ends it; a gap or a discard drops it. Rolling windows are timed alongside and need no
 * standstill. Marks are interpolated between samples, so expected times come from hand calculation
 * or the closed form of constant acceleration.
 */
#include "gps/PerfMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "PerfDrive.h"
#include "gps/PerfMetric.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

constexpr double feetPerSecondPerMph = 1.46666667;

class PerfTiming : public ::testing::Test {
 protected:
  PerfMeter& meter(double minThrottle = 75, double rolloutFt = 0) {
    meter_.emplace(folder_.path(), std::nullopt, minThrottle, rolloutFt);
    return *meter_;
  }
  PerfMeter::Snapshot snapshot() const { return meter_->snapshot(); }
  bool filesWritten() const {
    return std::filesystem::exists(folder_ / "perf.txt") || std::filesystem::exists(folder_ / "perf.csv");
  }

  /// Launches at exactly t = 0: a sample at 0 mph 0.04 s before and one at 2 mph 0.04 s after.
  static void launchAtZero(test::PerfDrive& drive, double throttle = 100) {
    drive.at(-0.12, 0);
    drive.at(-0.08, 0);
    drive.at(-0.04, 0);
    // The 1 mph mark is half of 2 mph, so it falls halfway through the 0.08 s since the sample at
    // -0.04: at 0.
    drive.at(0.04, 2, throttle);
  }

  test::TempFolder folder_;
  std::optional<PerfMeter> meter_;
};

// A launch needs an armed meter, a time later than the previous sample's and a previous speed
// below 1 mph. A sample out of order still replaces the previous one without disarming the meter,
// which is why 0 mph at 0.02 lets 3 mph at 0.06 launch.
TEST_F(PerfTiming, TheFirstSampleAndSamplesOutOfOrderTimeNothing) {
  test::PerfDrive drive{meter()};
  drive.at(0, 0);
  EXPECT_EQ(snapshot().status, "waiting for a standstill");
  drive.at(0.04, 0);
  EXPECT_EQ(snapshot().status, "ready - launch when you are");

  drive.at(0.04, 5);  // the same time: remembered as the previous sample, nothing more
  EXPECT_EQ(snapshot().mph, 5);
  EXPECT_FALSE(snapshot().running);
  drive.at(0.08, 6);  // so this one does not launch: the previous speed was not below 1 mph
  EXPECT_FALSE(snapshot().running);
  drive.at(0.02, 0);  // earlier than the previous sample: remembered as the previous one too
  EXPECT_FALSE(snapshot().running);
  drive.at(0.06, 3);  // so this launches the armed meter
  EXPECT_TRUE(snapshot().running);

  meter().feed("GPS", NAN, 0, 100, NAN);  // unusable samples change nothing at all
  meter_->feed("GPS", 1, NAN, 100, NAN);
  meter_->feed("GPS", 1, -1, 100, NAN);
  EXPECT_TRUE(std::isnan(snapshot().mph));
  meter_->feed("GPS", 2, 0, 100, NAN);  // still the first sample
  EXPECT_EQ(snapshot().status, "waiting for a standstill");
}

TEST_F(PerfTiming, LaunchIsTheMomentThe1MphMarkIsPassed) {
  test::PerfDrive drive{meter()};
  drive.at(9.96, 0);
  drive.at(10.00, 0.5);
  drive.at(10.04, 1.5);
  EXPECT_TRUE(snapshot().running);
  EXPECT_EQ(snapshot().status, "run: 0.0 s, 2 mph, 0 ft");
  drive.at(10.08, 61);
  drive.stop();
  ASSERT_TRUE(snapshot().last);
  // Launch at 10.02 s; 60 mph lies 58.5/59.5 of the way from 10.04 s to 10.08 s.
  EXPECT_NEAR(snapshot().last->t60, 0.02 + 0.04 * 58.5 / 59.5, 1e-9);
  EXPECT_EQ(snapshot().last->source, "GPS");
}

// Reaching exactly 1.0 mph from below is a launch; leaving from exactly 1.0 is not. Once 0.5 is
// the previous speed, 1.0 launches.
TEST_F(PerfTiming, OnlyASpeedFromBelow1MphLaunches) {
  test::PerfDrive exact{meter()};
  exact.standstill();
  exact.next(1.0);
  EXPECT_TRUE(snapshot().running);

  test::PerfDrive fromOne{meter()};
  fromOne.standstill();
  fromOne.at(5.0, 1.0);  // a gap breaks nothing here, but leaves 1.0 mph as the previous speed
  fromOne.next(2.0);
  EXPECT_FALSE(snapshot().running);
  fromOne.next(0.5);
  fromOne.next(1.0);
  EXPECT_TRUE(snapshot().running);
}

TEST_F(PerfTiming, SpeedMarksInterpolate) {
  test::PerfDrive drive{meter()};
  launchAtZero(drive);
  for (int i = 1; i <= 98; ++i) drive.at(0.04 + i * 0.04, 2 + 57 * i / 98.0);  // 59 mph at 3.96 s
  // 60 mph lies halfway between 59 at 3.96 s and 61 at 4.00 s, hence 3.98.
  drive.at(4.00, 61);
  EXPECT_TRUE(snapshot().status.starts_with("run: 4.0 s, 61 mph, ")) << snapshot().status;
  drive.stop();
  ASSERT_TRUE(snapshot().last);
  EXPECT_NEAR(snapshot().last->t60, 3.98, 1e-9);
  EXPECT_TRUE(std::isnan(snapshot().last->t100));
}

TEST_F(PerfTiming, DistanceIsTheTrapezoidOfSpeed) {
  test::PerfDrive drive{meter()};
  launchAtZero(drive);
  drive.at(0.08, 60);
  drive.hold(60, 1.0);  // 3.52 ft a sample
  drive.stop();
  ASSERT_TRUE(snapshot().last);
  // Time multiplied by mean speed, counted from the last standing sample and not from the launch:
  // 0.08 s at a mean of 1 mph, then 0.04 s at a mean of 31. That is about 1.94 ft, and the other
  // 58.06 ft at 88 ft/s take 0.66 s, so the mark is near 0.74 s.
  const double atLastRamp = (0.08 * 1 + 0.04 * 31) * feetPerSecondPerMph;
  EXPECT_NEAR(snapshot().last->t60ft, 0.08 + (60 - atLastRamp) / (60 * feetPerSecondPerMph), 1e-9);
  EXPECT_NEAR(snapshot().last->t60, 0.08, 1e-9);
}

TEST_F(PerfTiming, RolloutMovesTheMarksAndTheClock) {
  test::PerfDrive drive{meter(75, 1)};
  drive.step = 0.01;
  drive.standstill();
  // This step averages 30 mph over 0.01 s and so covers about 0.44 ft of the 1 ft rollout.
  drive.next(60);  // 60 mph before the first foot: its time becomes 0, never below
  drive.hold(60, 1.0);
  drive.stop();
  ASSERT_TRUE(snapshot().last);
  EXPECT_EQ(snapshot().last->t60, 0);
  EXPECT_NEAR(snapshot().last->t60ft, 60 / (60 * feetPerSecondPerMph), 1e-9);
}

TEST_F(PerfTiming, ARunWithoutTimesLeavesNoTrace) {
  test::PerfDrive drive{meter()};
  drive.standstill();
  // 10 mph after 1 s is about 7 ft, short of both the 60 ft mark and 60 mph, so the run has no
  // time to keep.
  drive.accelerate([](double s) { return 10 * s; }, 10);
  drive.stop();
  EXPECT_FALSE(snapshot().running);
  EXPECT_FALSE(snapshot().last);
  EXPECT_FALSE(snapshot().ignored);
  EXPECT_TRUE(snapshot().best.empty());
  EXPECT_EQ(snapshot().status, "ready - launch when you are");
  EXPECT_FALSE(filesWritten());
}

TEST_F(PerfTiming, TheLaunchThrottleGate) {
  const auto launchTo65 = [](test::PerfDrive& drive, double launchThrottle) {
    drive.standstill();
    // The launch falls 0.033 s in, when 30 mph a second passes 1 mph, and this part ends at 1.52
    // s. The first sample at full throttle therefore comes 1.527 s after the launch, just outside
    // the 1.5 s that are judged.
    drive.accelerate([](double s) { return 30 * s; }, 45, launchThrottle);  // 1.5 s at the launch throttle
    drive.accelerate([](double s) { return 45 + 30 * s; }, 65, 100);
    drive.stop();
  };

  test::PerfDrive low{meter(75)};
  // 74.6 fails although the message rounds it to 75%: the gate compares the unrounded value.
  launchTo65(low, 74.6);
  ASSERT_TRUE(snapshot().ignored);
  EXPECT_FALSE(snapshot().last);
  EXPECT_EQ(snapshot().ignored->launchThrottle, 74.6);
  EXPECT_EQ(snapshot().status, "not counted - launched at 75% throttle (needs 75%)");
  EXPECT_TRUE(snapshot().best.empty());
  EXPECT_FALSE(filesWritten());
  low.next(0);  // the message stays while the meter is armed ...
  EXPECT_EQ(snapshot().status, "not counted - launched at 75% throttle (needs 75%)");
  launchTo65(low, 80);  // ... until the next launch
  EXPECT_TRUE(snapshot().last);
  EXPECT_EQ(snapshot().status, "ready - launch when you are");
  EXPECT_TRUE(filesWritten());

  test::PerfDrive noGate{meter(0)};
  launchTo65(noGate, 10);
  EXPECT_TRUE(snapshot().last);

  test::PerfDrive noThrottle{meter(75)};
  // An unknown throttle does not fail the gate, so the run counts.
  launchTo65(noThrottle, NAN);
  EXPECT_TRUE(snapshot().last);
  EXPECT_TRUE(std::isnan(snapshot().last->launchThrottle));
}

TEST_F(PerfTiming, LaunchThrottleIsTheHighestInTheFirstSecondAndAHalf) {
  test::PerfDrive drive{meter()};
  launchAtZero(drive, 80);
  drive.at(0.7, 10, 90);
  drive.at(1.4, 20, 95);
  // More than 1.5 s after the launch at 0, so this 100 does not replace 95.
  drive.at(1.6, 25, 100);
  drive.accelerate([](double s) { return 25 + 30 * s; }, 65, 100);
  drive.stop();
  ASSERT_TRUE(snapshot().last);
  EXPECT_EQ(snapshot().last->launchThrottle, 95);
}

TEST_F(PerfTiming, LiftingAfterTheQuarterEndsTheRun) {
  test::PerfDrive drive{meter()};
  drive.standstill();
  drive.accelerate([](double s) { return 25 * s; }, 110);
  // The ramp to 110 mph covers about 355 ft; at 112 mph the rest of the 1320 ft takes about 6 s,
  // so the quarter is behind before the lift.
  drive.hold(112, 8);
  // Exactly 5 mph below the peak of 112 is still a run; 106.9 is further below and ends it.
  drive.next(107);
  EXPECT_TRUE(snapshot().running);
  drive.next(106.9);
  EXPECT_FALSE(snapshot().running);
  ASSERT_TRUE(snapshot().last);
  EXPECT_NEAR(snapshot().last->trapQuarter, 112, 1e-9);
  EXPECT_NEAR(snapshot().last->peakMph, 112, 1e-9);
}

TEST_F(PerfTiming, ARunEndsAfter90Seconds) {
  test::PerfDrive drive{meter()};
  drive.standstill();
  // The run ends at the first sample past 90 s, so half-second steps leave it under 91. The speed
  // holds at its peak, so the lift rule does not end it earlier.
  drive.step = 0.5;
  drive.accelerate([](double s) { return 20 * s; }, 30);
  drive.hold(30, 95);
  EXPECT_FALSE(snapshot().running);
  ASSERT_TRUE(snapshot().last);
  EXPECT_GT(snapshot().last->seconds, 90);
  EXPECT_LT(snapshot().last->seconds, 91);
}

TEST_F(PerfTiming, AGapDropsTheRunButNotTheRolls) {
  test::PerfDrive drive{meter()};
  drive.standstill();
  drive.accelerate([](double s) { return 20 * s; }, 70);
  EXPECT_TRUE(snapshot().running);
  // stop() steps by 0.6 s without dropping a run, so the limit for a gap lies between that and 1.2
  // s. The roll that started at 40 mph goes on across it and is timed once 100 mph is reached.
  drive.at(drive.t + 1.2, 72);
  EXPECT_FALSE(snapshot().running);
  EXPECT_FALSE(snapshot().last);
  EXPECT_FALSE(std::isnan(snapshot().rolls[1].startedAt));
  drive.accelerate([](double s) { return 72 + 20 * s; }, 100);
  EXPECT_FALSE(std::isnan(snapshot().rolls[1].last));
  EXPECT_FALSE(snapshot().running);  // not armed again: no standstill yet
}

TEST_F(PerfTiming, RollingWindows) {
  test::PerfDrive drive{meter()};
  drive.at(0, 30);
  drive.accelerate([](double s) { return 30 + 10 * s; }, 135);  // 40-100 in 6 s, 60-130 in 7 s
  const auto rolls = snapshot().rolls;
  EXPECT_EQ(rolls[0].key, "r60130");
  EXPECT_EQ(rolls[0].label, "60 - 130 mph");
  EXPECT_NEAR(rolls[0].last, 7, 1e-9);
  EXPECT_NEAR(rolls[0].best, 7, 1e-9);
  EXPECT_EQ(rolls[1].key, "r40100");
  EXPECT_EQ(rolls[1].label, "40 - 100 mph");
  EXPECT_NEAR(rolls[1].last, 6, 1e-9);
  EXPECT_FALSE(snapshot().last);  // no standing start without a standstill

  drive.at(drive.t + 0.04, 30);  // a slower roll keeps the best
  // Gaining 60 mph at 5 mph a second takes 12 s, which replaces the last time but not the best of
  // 6.
  drive.accelerate([](double s) { return 30 + 5 * s; }, 105);
  EXPECT_NEAR(snapshot().rolls[1].last, 12, 1e-9);
  EXPECT_NEAR(snapshot().rolls[1].best, 6, 1e-9);
}

TEST_F(PerfTiming, ARollIsAbandonedMoreThan2MphBelowItsStart) {
  for (const auto& [dip, abandoned] : std::vector<std::pair<double, bool>>{{37.9, true}, {38.0, false}}) {
    test::PerfDrive drive{meter()};
    drive.at(0, 39);
    drive.next(40);
    EXPECT_FALSE(std::isnan(snapshot().rolls[1].startedAt));
    drive.next(dip);
    EXPECT_EQ(std::isnan(snapshot().rolls[1].startedAt), abandoned) << dip;
  }
}

// The window from 40 to 100 mph is completed at 50% throttle but not recorded, and unlike a
// standing start it leaves the status alone.
TEST_F(PerfTiming, ARollLaunchedBelowTheGateLeavesNoTrace) {
  test::PerfDrive drive{meter(75)};
  drive.at(0, 30);
  drive.accelerate([](double s) { return 30 + 10 * s; }, 101, 50);
  EXPECT_TRUE(std::isnan(snapshot().rolls[1].last));
  EXPECT_TRUE(std::isnan(snapshot().rolls[1].best));
  EXPECT_EQ(snapshot().status, "waiting for a standstill");
  EXPECT_FALSE(filesWritten());
}

TEST_F(PerfTiming, DiscardDropsTheRunAndWaitsForAStop) {
  test::PerfDrive drive{meter()};
  drive.standstill();
  drive.accelerate([](double s) { return 20 * s; }, 70);
  meter_->discardRun();
  EXPECT_FALSE(snapshot().running);
  EXPECT_EQ(snapshot().status, "run discarded - come to a stop to arm again");
  EXPECT_TRUE(std::isnan(snapshot().rolls[1].startedAt));
  // 1.5 mph is not below 1, so the meter cannot arm again here; the zeros of stop() do arm it, and
  // 5 mph then launches.
  drive.hold(1.5, 2);  // slow, but never below 1 mph
  drive.accelerate([](double s) { return 1.5 + 20 * s; }, 70);
  EXPECT_FALSE(snapshot().running);
  EXPECT_EQ(snapshot().status, "run discarded - come to a stop to arm again");
  drive.stop();
  EXPECT_FALSE(snapshot().last);
  drive.next(5);
  EXPECT_TRUE(snapshot().running);
}

// Samples arrive on one thread while snapshots, resets and discards come from another, so the
// meter has to guard its state. The checks hold however the two interleave: the last stop() leaves
// no run under way whether or not a discard hit it.
TEST_F(PerfTiming, ThePageReadsWhileTheLoggerFeeds) {
  PerfMeter& shared = meter();
  std::thread logger([&shared] {
    test::PerfDrive drive{shared};
    for (int run = 0; run < 20; ++run) {
      drive.standstill();
      drive.accelerate([](double s) { return 40 * s; }, 80);
      drive.stop();
    }
  });
  for (int i = 0; i < 200; ++i) {
    const auto snapshot = shared.snapshot();
    EXPECT_FALSE(snapshot.status.empty());
    if (i % 50 == 0) shared.resetBests();
    if (i % 70 == 0) shared.discardRun();
  }
  logger.join();
  EXPECT_FALSE(shared.snapshot().running);
}

/// A launch at a constant acceleration from a standstill that begins between two samples.
struct ConstantLaunch {
  double mphPerSecond;
  double rolloutFt;
};

class PerfConstantLaunch : public PerfTiming, public ::testing::WithParamInterface<ConstantLaunch> {};

TEST_P(PerfConstantLaunch, MatchesTheClosedForm) {
  const double a = GetParam().mphPerSecond;
  const double rollout = GetParam().rolloutFt;
  test::PerfDrive drive{meter(75, rollout)};
  // Not a multiple of the 0.04 s step: samples fall at 2.00 and 2.04 s, so the car moves off
  // between them.
  const double start = 2.013;
  const auto speedAt = [&](double t) { return std::max(0.0, a * (t - start)); };
  // From the standstill: speed a·s, distance a·k·s²/2. Times count from the 1 mph point, or from the
  // rollout distance when there is one.
  const double k = feetPerSecondPerMph;
  // Solves the distance formula for s. With a = 12 and no rollout, 1320 ft take sqrt(2640 / 17.6),
  // about 12.25 s.
  const auto secondsTo = [&](double feet) { return std::sqrt(2 * feet / (a * k)); };
  const double topMph = a * secondsTo(rollout + 1320) + 5;

  drive.at(0, 0);
  while (speedAt(drive.t) < topMph) drive.next(speedAt(drive.t + drive.step));
  drive.next(topMph - 20);  // lift: the run ends
  ASSERT_FALSE(snapshot().running);
  ASSERT_TRUE(snapshot().last);
  const PerfRun run = *snapshot().last;
  // Taken off times that count from the standstill: 1/12 s to reach 1 mph at 12 mph a second, or
  // about 1.17 s to cover a 12 ft rollout.
  const double zero = rollout > 0 ? secondsTo(rollout) : 1 / a;
  EXPECT_NEAR(run.t60, 60 / a - zero, 0.01);
  EXPECT_NEAR(run.t100, 100 / a - zero, 0.01);
  EXPECT_NEAR(run.t60ft, secondsTo(rollout + 60) - zero, 0.01);
  EXPECT_NEAR(run.tEighth, secondsTo(rollout + 660) - zero, 0.01);
  EXPECT_NEAR(run.tQuarter, secondsTo(rollout + 1320) - zero, 0.01);
  EXPECT_NEAR(run.trapEighth, a * secondsTo(rollout + 660), 0.2);
  EXPECT_NEAR(run.trapQuarter, a * secondsTo(rollout + 1320), 0.2);
  // The peak is the first sample at or above topMph, so it overshoots by less than one step's
  // gain, 0.48 mph at 12 mph a second.
  EXPECT_NEAR(run.peakMph, topMph, a * drive.step);

  // This is the first run in an empty folder, so each metric's best has to be its own value; at()
  // throws for a key that was not stored.
  for (const PerfMetric& metric : PerfMetric::all()) {
    EXPECT_EQ(snapshot().best.at(std::string(metric.key)), metric.read(run)) << metric.key;
  }
}

INSTANTIATE_TEST_SUITE_P(Launches, PerfConstantLaunch,
                         ::testing::Values(ConstantLaunch{12, 0}, ConstantLaunch{25, 0}, ConstantLaunch{12, 12}));

TEST(PerfMetric, TableAndValues) {
  std::vector<std::string> rows;
  for (const PerfMetric& metric : PerfMetric::all()) {
    rows.push_back(std::string(metric.key) + "|" + std::string(metric.label) + "|" + std::string(metric.units) + "|" +
                   (metric.lowerIsBetter ? "lower" : "higher"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"t60|0 - 60 mph|s|lower", "t100|0 - 100 mph|s|lower",
                                            "t60ft|60 ft|s|lower", "eighth|1/8 mile|s|lower",
                                            "trap8|1/8 trap|mph|higher", "quarter|1/4 mile|s|lower",
                                            "trap4|1/4 trap|mph|higher"}));
  PerfRun run;
  run.tEighth = 7.5;
  run.trapQuarter = 101;
  // Position 3 is eighth and position 6 is trap4, so these lines depend on the table order checked
  // above.
  EXPECT_EQ(PerfMetric::all()[3].value(run), 7.5);
  EXPECT_EQ(PerfMetric::all()[6].value(run), 101);
  EXPECT_TRUE(std::isnan(PerfMetric::all()[0].value(run)));
  EXPECT_TRUE(std::isnan(PerfMetric::all()[3].value(std::nullopt)));

  PerfRun trapsOnly;
  trapsOnly.trapEighth = 80;
  trapsOnly.peakMph = 90;
  // Trap and peak speeds do not make hasTimes() true; an elapsed time such as tEighth does.
  EXPECT_FALSE(trapsOnly.hasTimes());
  EXPECT_TRUE(run.hasTimes());
}

// Speeds in mph get one decimal, seconds and an empty unit two; NAN prints as a dash.
TEST(PerfMeterFormat, Values) {
  EXPECT_EQ(PerfMeter::formatValue("mph", NAN), "-");
  EXPECT_EQ(PerfMeter::formatValue("mph", 101.26), "101.3");
  EXPECT_EQ(PerfMeter::formatValue("s", 4.126), "4.13");
  EXPECT_EQ(PerfMeter::formatValue("", 4), "4.00");
}

}  // namespace
}  // namespace vantrel

/*
 * Exercises a replay once its file is read: moving through it, handing out the rows passed,
 * drawing a trace and judging danger rules. Most tests write a few CSV lines through the fixture
 * and compare exactly. Playback state lives in the source: advance and seek move the position, and
 * currentRow, currentTime and rowsCrossed answer for wherever it then stands. Rules instead run
 * over the whole recording: warnings() merges the firing rows, and keyEntries() takes its result
 * together with the same rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "danger/DangerRule.h"
#include "danger/GaugeLag.h"
#include "engine/Extremes.h"
#include "meters/EngineRunTime.h"
#include "platform/NumberText.h"
#include "replay/ReplayFile.h"
#include "replay/ReplaySource.h"
#include "settings/AuxGauge.h"

namespace vantrel {
namespace {

using test::ReplayFile;
using Warning = ReplaySource::Warning;
using Warnings = std::vector<Warning>;
using Standing = ReplaySource::Standing;
using Entries = std::vector<ReplaySource::KeyEntry>;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

/// The header line and one line per row.
std::string pull(const std::string& header, const std::vector<std::string>& rows) {
  // The last row gets a newline too, since a replay drops a final line that is not finished.
  std::string text = header + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

/// A pull of whole-second rows 0, 1, ... with the engine speed `rpm(i)`.
template <class Rpm>
std::string secondsOf(int rows, Rpm rpm) {
  std::vector<std::string> lines;
  // Row i is stamped i seconds, so in these files a position in seconds is also a row index.
  for (int i = 0; i < rows; ++i) lines.push_back(std::to_string(i) + "," + std::to_string(rpm(i)));
  return pull("Time (sec),RPM (rpm)", lines);
}

std::vector<DangerRule> rules(const std::string& text) { return DangerRule::rulesFromText(text); }

// Playback.

TEST_F(ReplayFile, ANewSourcePlaysFromTheStartAtSpeedOne) {
  const auto source = open("Time (sec),RPM (rpm)\n0,1\n1,2\n");
  EXPECT_EQ(source.position, 0);
  EXPECT_TRUE(source.playing);
  EXPECT_EQ(source.speed, 1);
  EXPECT_EQ(source.index, 0u);
  // Unset until sparkline() has run; the trace tests read it only after that call.
  EXPECT_EQ(source.sparkPeak, std::nullopt);
  EXPECT_EQ(std::vector(ReplaySource::speeds().begin(), ReplaySource::speeds().end()),
            (std::vector<double>{0.25, 0.5, 1, 2, 4, 8, 16}));
}

TEST_F(ReplayFile, AOneRowFileStopsAtOnce) {
  // Start and end are the same row, so the first advance stops without moving. currentTime still
  // gives the file's own 12.5; only the position counts from 0.
  auto source = open("Time (sec),RPM (rpm)\n12.5,3000\n");
  EXPECT_EQ(source.duration(), 0);
  EXPECT_FALSE(source.advance(0.066));
  EXPECT_FALSE(source.playing);
  EXPECT_EQ(source.position, 0);
  EXPECT_EQ(source.currentRow(), (ChannelValues{{"rpm", 3000}}));
  EXPECT_EQ(source.currentTime(), 12.5);
}

TEST_F(ReplayFile, DurationIsFromTheFirstRowToTheLast) {
  EXPECT_EQ(open("Time (sec),RPM (rpm)\n100,1\n101,1\n104,1\n").duration(), 4);
}

TEST_F(ReplayFile, ALastRowBeforeTheFirstPlaysNoTimeAndKeepsThePositionAt0) {
  // Last minus first is 0.5 - 1 = -0.5, held at 0. Start and end then coincide, so every seek
  // lands on 0.
  auto source = open("Time (sec),RPM (rpm)\n1,900\n0.5,950\n");
  EXPECT_EQ(source.duration(), 0);
  for (const double seconds : {-1.0, 0.25, 3.0}) {
    source.seek(seconds);
    EXPECT_EQ(source.position, 0) << seconds;
  }
  EXPECT_FALSE(source.advance(0.066));
  EXPECT_EQ(source.position, 0);
  // Time running back only in the middle keeps the length from the first row to the last.
  EXPECT_EQ(open("Time (sec),RPM (rpm)\n1,900\n0.5,950\n1.25,1000\n").duration(), 0.25);
}

TEST_F(ReplayFile, SeekKeepsThePositionInTheRecording) {
  auto source = open("Time (sec),RPM (rpm)\n100,1\n101,1\n104,1\n");
  const struct {
    double seconds;
    double position;
  } cases[] = {
      {-3, 0}, {2.5, 2.5}, {4, 4}, {4.01, 4}, {1e9, 4}, {notANumber, 0}, {-infinity, 0}, {infinity, 4}, {0, 0},
  };
  // NaN is neither below one bound nor above the other, so a plain clamp would let it through; it
  // goes to the start.
  for (const auto& c : cases) {
    source.seek(c.seconds);
    EXPECT_EQ(source.position, c.position) << c.seconds;
  }
}

TEST_F(ReplayFile, AdvanceMovesByTheStepTimesTheSpeed) {
  const struct {
    double speed;
    double moved;
  } cases[] = {{16, 1.056}, {0.25, 0.0165}, {1, 0.066}, {2, 0.132}};
  for (const auto& c : cases) {
    // A fresh source for each speed, because advance adds to the position already reached.
    auto source = open("Time (sec),RPM (rpm)\n0,1\n10,1\n");
    source.speed = c.speed;
    EXPECT_TRUE(source.advance(0.066));
    EXPECT_DOUBLE_EQ(source.position, c.moved) << c.speed;
  }
}

TEST_F(ReplayFile, AdvanceStopsAtTheEnd) {
  // False marks the call that arrives at the end and clears `playing`. The next call finds the
  // replay paused and gives true, though it stands at the same place. Steps in quarters make 0.75
  // + 0.25 exactly 1.
  auto source = open("Time (sec),RPM (rpm)\n0,1\n1,1\n");
  EXPECT_TRUE(source.advance(0.75));
  EXPECT_EQ(source.position, 0.75);
  EXPECT_FALSE(source.advance(0.25));  // reaching the end stops
  EXPECT_EQ(source.position, 1);
  EXPECT_FALSE(source.playing);
  EXPECT_TRUE(source.advance(0.25));  // a paused replay stays where it is
  EXPECT_EQ(source.position, 1);

  source.seek(0.75);
  source.playing = true;
  EXPECT_FALSE(source.advance(0.5));  // passing the end stops at it
  EXPECT_EQ(source.position, 1);
}

TEST_F(ReplayFile, APausedReplayDoesNotMove) {
  auto source = open("Time (sec),RPM (rpm)\n0,1\n1,1\n");
  source.playing = false;
  EXPECT_TRUE(source.advance(0.5));
  EXPECT_EQ(source.position, 0);
}

TEST_F(ReplayFile, TheCurrentRowIsTheLastAtOrBeforeThePosition) {
  auto source = open("Time (sec),RPM (rpm)\n10.0,1\n10.5,2\n11.0,3\n");
  const struct {
    double position;
    double rpm;
    double time;
  } cases[] = {
      {0.5, 2, 10.5}, {0.49, 1, 10.0}, {1.0, 3, 11.0}, {0.99, 2, 10.5}, {0, 1, 10.0}, {1.0, 3, 11.0}, {0.5, 2, 10.5},
  };
  // One source serves all cases, so the row found may not depend on where the last seek left it.
  // Position 0.49 is file time 10.49, short of 10.5, so the row at 10.0 is still current.
  for (const auto& c : cases) {  // forward and back again
    source.seek(c.position);
    EXPECT_EQ(source.currentRow(), (ChannelValues{{"rpm", c.rpm}})) << c.position;
    EXPECT_EQ(source.currentTime(), c.time) << c.position;
  }
}

TEST_F(ReplayFile, OfRowsWithOneTimeTheLastIsCurrent) {
  auto source = open("Time (sec),RPM (rpm)\n10.0,1\n10.5,2\n10.5,3\n11.0,4\n");
  source.seek(0.5);
  EXPECT_EQ(source.currentRow(), (ChannelValues{{"rpm", 3}}));
  EXPECT_EQ(source.index, 2u);
}

TEST_F(ReplayFile, RowsCrossedSinceTheLastCall) {
  // rowsCrossed remembers the last row it gave. A move forward gives the rows after that one up to
  // the current one, with their times in the file; with no move, or a move back, the current row
  // comes alone.
  auto source = open(pull("Time (sec),RPM (rpm)", {"0,1000", "0.125,1001", "0.25,1002", "0.375,1003", "0.5,1004"}));
  using Crossed = std::vector<ReplaySource::Crossed>;
  EXPECT_EQ(source.rowsCrossed(), (Crossed{{0, {{"rpm", 1000}}}}));
  EXPECT_EQ(source.rowsCrossed(), (Crossed{{0, {{"rpm", 1000}}}}));  // no move: the current row again

  source.advance(0.375);
  EXPECT_EQ(source.rowsCrossed(),
            (Crossed{{0.125, {{"rpm", 1001}}}, {0.25, {{"rpm", 1002}}}, {0.375, {{"rpm", 1003}}}}));
  EXPECT_EQ(source.rowsCrossed(), (Crossed{{0.375, {{"rpm", 1003}}}}));

  source.seek(0.2);  // back: the row landed on alone
  EXPECT_EQ(source.rowsCrossed(), (Crossed{{0.125, {{"rpm", 1001}}}}));
}

TEST_F(ReplayFile, AJumpOfMoreThan5000RowsGivesOnlyTheCurrentRow) {
  auto source = open(secondsOf(10'010, [](int i) { return 1000 + i; }));
  source.rowsCrossed();

  source.seek(5000);  // 5000 rows on: every one of them
  // Rows 1 to 5000, row 0 having been given already. This is the largest jump still given in full:
  // from 5000 to 10,001 is one row over the limit.
  const auto crossed = source.rowsCrossed();
  ASSERT_EQ(crossed.size(), 5000u);
  EXPECT_EQ(crossed.front().time, 1);
  EXPECT_EQ(crossed.back().time, 5000);
  EXPECT_EQ(crossed.back().values, (ChannelValues{{"rpm", 6000}}));

  source.seek(10'001);  // 5001 rows on: the row landed on alone
  const auto jumped = source.rowsCrossed();
  ASSERT_EQ(jumped.size(), 1u);
  EXPECT_EQ(jumped.front().time, 10'001);
}

TEST(ReplayClock, MinutesAndSeconds) {
  const struct {
    double seconds;
    std::string text;
  } cases[] = {
      {0, "0:00"},
      {0.99, "0:00"},
      {9.5, "0:09"},
      {75.9, "1:15"},
      {3599.99, "59:59"},
      {3600, "60:00"},
      {-5, "0:00"},
      {-infinity, "0:00"},
      {6e20, "10000000000000000000:00"},  // past what 64 bits of whole seconds hold
      {notANumber, "--:--"},
      {infinity, "--:--"},
  };
  // Seconds are cut, not rounded, and minutes run on past 60 without hours. 6e20 s is 1e19
  // minutes, printed in full, so the seconds cannot pass through a 64-bit integer on the way.
  for (const auto& c : cases) EXPECT_EQ(ReplaySource::clockText(c.seconds), c.text) << c.seconds;
}

// The scrub bar's trace.

/// Ten rows a second apart, engine speed 1000 to 10000 and road speed 10 to 100.
class Trace : public ReplayFile {
 protected:
  // Another header only renames the columns: the second still holds 10 to 100 and the third 1000
  // to 10000, so the trace shows which one was picked.
  ReplaySource tenRows(const std::string& header = "Time (sec),Vehicle Speed (mph),RPM (rpm)") const {
    std::vector<std::string> rows;
    for (int i = 0; i < 10; ++i) {
      rows.push_back(std::to_string(i) + "," + std::to_string(10 * (i + 1)) + "," + std::to_string(1000 * (i + 1)));
    }
    return open(pull(header, rows));
  }
};

TEST_F(Trace, TheLargestEngineSpeedOfEachBucketOverTheFilesLargest) {
  // The first bucket is the larger of rows 0 and 1 over the peak: 2000 / 10000 = 0.2.
  auto source = tenRows();
  // Ten rows give at most five buckets; rows 0-1, 2-3, 4-5, 6-7 and 8-9 fall into them.
  EXPECT_EQ(source.sparkline(300, 0), (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0}));
  EXPECT_EQ(source.sparkPeak, 10000);
}

TEST_F(Trace, AWindowOfTheRecording) {
  // The window's start and end are in seconds and both ends count: row 5, with 6000, gives the
  // 0.6.
  auto source = tenRows();
  // Rows 2 to 5 give two buckets, 2-3 and 4-5, scaled by the whole file's peak.
  EXPECT_EQ(source.sparkline(4, 2, 5), (std::vector<double>{0.4, 0.6}));
  EXPECT_EQ(source.sparkline(5, -7, 99), source.sparkline(5, 0));  // held to the recording
  EXPECT_EQ(source.sparkline(5, notANumber), source.sparkline(5, 0));
}

TEST_F(Trace, AWindowShorterThanTwoRowsStillHasTwoBuckets) {
  auto source = tenRows();
  // Only row 3 lies in this window. It fills the first bucket, 4000 / 10000 = 0.4, and the second,
  // with no row, stays 0.
  EXPECT_EQ(source.sparkline(300, 3, 3), (std::vector<double>{0.4, 0}));
  EXPECT_EQ(source.sparkline(2, 0), (std::vector<double>{0.5, 1.0}));
}

TEST_F(Trace, RoadSpeedWithoutEngineSpeed) {
  // Road speed is used only for want of engine speed; the larger numbers under the intake
  // temperature are ignored.
  auto source = tenRows("Time (sec),Vehicle Speed (mph),Intake Temp (F)");
  EXPECT_EQ(source.sparkline(5, 0), (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0}));
  EXPECT_EQ(source.sparkPeak, 100);
}

TEST_F(Trace, NothingToDraw) {
  auto source = tenRows("Time (sec),Coolant Temp (F),Intake Temp (F)");
  EXPECT_TRUE(source.sparkline(300, 0).empty());
  EXPECT_TRUE(tenRows().sparkline(1, 0).empty());
  EXPECT_TRUE(tenRows().sparkline(-4, 0).empty());
}

TEST_F(Trace, MissingValuesAreSkippedAndNoPeakLeavesTheTraceUnscaled) {
  auto gaps = open(pull("Time (sec),RPM (rpm)", {"0,", "1,", "2,3000", "3,"}));
  EXPECT_EQ(gaps.sparkline(2, 0), (std::vector<double>{0, 1}));

  // Scaling by this peak would be 0 / 0, a NaN, so the buckets stay 0.
  auto stopped = open(pull("Time (sec),RPM (rpm)", {"0,0", "1,0", "2,0", "3,0"}));
  EXPECT_EQ(stopped.sparkline(2, 0), (std::vector<double>{0, 0}));
  EXPECT_EQ(stopped.sparkPeak, 0);

  // Divided by its peak of -3, the first bucket would be -3 / -3 = 1, a full bar for a negative
  // speed, so only a peak above 0 scales the trace. The peak itself is still the largest value
  // found.
  auto backwards = open(pull("Time (sec),Vehicle Speed (mph)", {"0,-5", "1,-3", "2,-4", "3,-6"}));
  EXPECT_EQ(backwards.sparkline(2, 0), (std::vector<double>{0, 0}));  // never below 0
  EXPECT_EQ(backwards.sparkPeak, -3);
}

// Warnings.

TEST_F(ReplayFile, ARuleFiringAgainWithinTheGapExtendsItsWarning) {
  const auto source = open(pull("Time (sec),Feedback Knock (deg)",
                                {"100,0", "100.5,0", "101,-1", "101.5,0", "102,-1.4", "102.5,0", "103,0", "103.4,-2",
                                 "104,0"}));
  // Firing rows are 1 and 1.4 s apart, both within 1.5. The gap is measured from the last firing
  // row, not from the warning's start, which lies 2.4 s before the last one.
  const auto found = source.warnings(rules("fbk < -0.5"), 1.5);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start, 1.0);             // times since the first row, 100 s
  EXPECT_NEAR(found[0].end, 3.4, 1e-12);  // 103.4 - 100
  EXPECT_EQ(found[0].key, "fbk");
  EXPECT_EQ(found[0].rule, "fbk < -0.5");
  EXPECT_EQ(found[0].rows, 3u);
  EXPECT_EQ(found[0].kind(), DangerKind::knock);
}

TEST_F(ReplayFile, AGapLongerThanTheMergeGapStartsANewWarning) {
  const auto knockAt = [&](const std::string& second) {
    return open(pull("Time (sec),Feedback Knock (deg)", {"0,0", "1,-1", "2,0", second + ",-1", "4,0"}));
  };
  const auto fbk = rules("fbk < -0.5");
  // 2.5 - 1 equals the gap and still merges; 2.53125 - 1 is just over it and splits. Both times
  // are exact in binary, so rounding cannot blur the boundary.
  EXPECT_EQ(knockAt("2.5").warnings(fbk, 1.5), (Warnings{{1, 2.5, "fbk", "fbk < -0.5", 2}}));
  EXPECT_EQ(knockAt("2.53125").warnings(fbk, 1.5),
            (Warnings{{1, 1, "fbk", "fbk < -0.5", 1}, {2.53125, 2.53125, "fbk", "fbk < -0.5", 1}}));
  EXPECT_EQ(knockAt("2.6").warnings(fbk, 1.5).size(), 2u);
}

TEST_F(ReplayFile, WarningsComeByStartThenByKind) {
  // At 4 s both rules fire, and knock comes ahead of boost though the boost rule stands first in
  // the text.
  const auto source = open(pull("Time (sec),Manifold Rel Pressure (psi),Feedback Knock (deg)",
                                {"0,25,0", "2,0,0", "4,25,-1", "5,0,0"}));
  EXPECT_EQ(source.warnings(rules("boost > 20\nfbk < -0.5"), 1.5), (Warnings{
                                                                         {0, 0, "boost", "boost > 20", 1},
                                                                         {4, 4, "fbk", "fbk < -0.5", 1},
                                                                         {4, 4, "boost", "boost > 20", 1},
                                                                     }));
}

TEST_F(ReplayFile, RulesOfOneTextShareTheirWarnings) {
  // The first two rules differ only in the remark after #, so they feed one warning: rows 0 and 1
  // give 2, not 4. The third has the same key but another text, and keeps its own warning.
  const auto source = open(pull("Time (sec),Feedback Knock (deg)", {"0,-1", "1,-3", "2,0"}));
  // A row counts once however many rules of the text fire in it.
  EXPECT_EQ(source.warnings(rules("fbk < -0.5\nfbk < -0.5 # again\nfbk < -2"), 1.5), (Warnings{
                                                                                       {0, 1, "fbk", "fbk < -0.5", 2},
                                                                                       {1, 1, "fbk", "fbk < -2", 1},
                                                                                   }));
}

TEST_F(ReplayFile, NoRulesNoWarnings) {
  EXPECT_TRUE(open("Time (sec),Feedback Knock (deg)\n0,-1\n").warnings({}, 1.5).empty());
}

TEST_F(ReplayFile, WarningsSeeTheEngineRunTime) {
  // The engine runs from 0 s, stalls at 5 s and runs again from 6 s: 8 s of running is passed at 15 s.
  const auto source = open(secondsOf(17, [](int i) { return i == 5 ? 300 : 2000; }));
  // The stall starts run_s afresh. Counted from 6 s it is exactly 8 at 14 s, not above 8, and 9 at
  // 15 s; without the restart the warning would begin at 9 s.
  EXPECT_EQ(source.warnings(rules("rpm > 1500 if run_s > 8"), 1.5),
            (Warnings{{15, 16, "rpm", "rpm > 1500 if run_s > 8", 2}}));
}

/// Rows an eighth of a second apart: oil pressure and coolant in danger throughout, the engine
/// speed crossing its condition at 0.375 s.
class LaggingGauge : public ReplayFile {
 protected:
  ReplaySource revving() const {
    std::vector<std::string> rows;
    for (int i = 0; i < 7; ++i) {
      // Oil at 10 is below 20 and coolant at 210 above 200 in every row, so the engine speed alone
      // decides when a rule fires.
      rows.push_back(NumberText::general(i * 0.125, 6) + "," + (i < 3 ? "2000" : "4000") + ",10,210");
    }
    return open(pull("Time (sec),RPM (rpm),Oil pressure (psi),Coolant Temp (F)", rows));
  }
  const std::vector<DangerRule> watched = rules("oil_psi < 20 if rpm > 3000\ncoolant > 200 if rpm > 3000");
};

TEST_F(LaggingGauge, ARuleOnTheOilGaugeWaitsForItsConditionToHoldOverTheWindow) {
  // At 0.5 s the window reaches back to 0.2 s and still holds the 2000 rpm row at 0.25 s. The
  // coolant rule does not wait and fires from 0.375 s, on four rows against two.
  const auto found = revving().warnings(watched, 1.5);
  // 0.625 s is the first row whose last 0.3 s are all above 3000 rpm.
  EXPECT_EQ(found, (Warnings{
                       {0.375, 0.75, "coolant", "coolant > 200 if rpm > 3000", 4},
                       {0.625, 0.75, "oil_psi", "oil_psi < 20 if rpm > 3000", 2},
                   }));
}

TEST_F(LaggingGauge, TheLaggingChannelsAreThoseOfTheOilMappingInForce) {
  // Opened before the mapping changes: the lagging keys are read when warnings() runs, not kept
  // from the opening.
  const auto source = revving();
  // Coolant now lags and oil pressure does not, so the results of the test above change places.
  AuxGauge::setCurrent({{"coolant", 0, 0, 300, "Coolant", "F"}});
  EXPECT_EQ(ReplaySource::laggingKeys(), (std::set<std::string, std::less<>>{"coolant"}));
  EXPECT_EQ(source.warnings(watched, 1.5), (Warnings{
                                               {0.375, 0.75, "oil_psi", "oil_psi < 20 if rpm > 3000", 4},
                                               {0.625, 0.75, "coolant", "coolant > 200 if rpm > 3000", 2},
                                           }));
}

/// The warnings fire on exactly the rows where a live session's danger set would: the same run
/// time, lag window and rules, fed the same samples one at a time.
TEST_F(ReplayFile, WarningsFireOnTheRowsALiveSessionFlags) {
  std::vector<std::string> rows;
  for (int i = 0; i < 500; ++i) {  // 20 s at 25 rows a second, everything wandering in and out of danger
    const double rpm = 4000 + 3500 * std::sin(i * 0.05);
    const double oil = 30 + 25 * std::sin(i * 0.13);
    const double knock = i % 37 < 3 ? -1.4 : 0;
    const double boost = 12 + 12 * std::sin(i * 0.07);
    rows.push_back(NumberText::fixed(i * 0.04, 2) + "," + NumberText::fixed(rpm, 0) + "," +
                   NumberText::fixed(oil, 1) + "," + NumberText::fixed(knock, 1) + "," + NumberText::fixed(boost, 1));
  }
  // The live side reads its samples back from this source, so both sides judge the same rounded
  // numbers.
  const auto source =
      open(pull("Time (sec),RPM (rpm),Oil pressure (psi),Feedback Knock (deg),Boost (COBB mmHg) (psi)", rows));
  auto watched = DangerRule::defaultRules();
  watched.push_back(*DangerRule::ruleFromLine("oil_psi < 25 if rpm > 3000"));

  std::vector<std::pair<double, std::string>> live;
  EngineRunTime runTime;
  GaugeLag lag(AuxGauge::keys(AuxGauge::current()));
  Extremes extremes;
  for (std::size_t i = 0; i < source.rowCount(); ++i) {
    // Order matters: the run time must be in the values before a rule asks for run_s, and the row
    // must join the lag window before extremes judges it.
    ChannelValues values = source.rowValues(i);
    runTime.addTo(values, source.time(i));
    lag.add(values, source.time(i));
    extremes.update(values, watched, &lag);
    for (const std::string& key : extremes.dangerNow) live.emplace_back(source.time(i), key);
  }

  // With no merge gap every firing row is a warning of its own; a row's keys once each.
  std::set<std::pair<double, std::string>> replayed;
  // Rows are 0.04 s apart, so none merge and each start is a firing row. The first row is at 0 s,
  // so starts equal the file times on the live side.
  for (const Warning& warning : source.warnings(watched, 0)) replayed.emplace(warning.start, warning.key);
  // Two empty sets would be equal too; this makes sure that enough rows fired for the comparison
  // to mean something.
  EXPECT_GT(replayed.size(), 50u);
  EXPECT_EQ(replayed, std::set(live.begin(), live.end()));
}

// The flag key.

TEST_F(ReplayFile, KeyEntriesOnePerKindWithARuleInKindOrder) {
  const auto source = open(pull("Time (sec),RPM (rpm),Feedback Knock (deg),Manifold Rel Pressure (psi)",
                                {"0,3000,-1,5", "1,3000,-1,5", "2,3000,0,5", "3,3000,0,5", "4,3000,-1,5"}));
  const auto watched = rules("rpm > 7000\nboost > 20\nfbk < -0.5\noil_psi < 12 if rpm > 1500\nlambda > 1.2");
  const auto found = source.warnings(watched, 1.5);
  ASSERT_EQ(found.size(), 2u);  // knock at 0-1 and again at 4
  // flags(n) counts warnings, not rows: knock fired in three rows but made two. flags(0) means the
  // rule could be judged and never fired, unlike noColumn, where its channel is absent.
  EXPECT_EQ(source.keyEntries(watched, found), (Entries{
                                                   {DangerKind::knock, Standing::flags(2)},
                                                   {DangerKind::fuel, Standing::noColumn()},
                                                   {DangerKind::boost, Standing::flags(0)},
                                                   {DangerKind::oilPsi, Standing::noColumn()},
                                                   {DangerKind::revs, Standing::flags(0)},
                                               }));
}

TEST_F(ReplayFile, AKindWhoseChannelsAreNeverLoggedTogetherHasNoData) {
  const auto source = open(pull("Time (sec),RPM (rpm),Oil pressure (psi),Coolant Temp (F)",
                                {"0,3000,,190", "1,,40,190", "2,3000,,190"}));
  const auto watched = rules("oil_psi < 12 if rpm > 1500\ncoolant > 220 if rpm > 1500");
  // Oil pressure is only in row 1 and rpm only in rows 0 and 2, so no row can judge the oil rule
  // although both columns exist. Coolant and rpm meet in row 0.
  EXPECT_EQ(source.keyEntries(watched, {}), (Entries{
                                                {DangerKind::coolant, Standing::flags(0)},
                                                {DangerKind::oilPsi, Standing::noData()},
                                            }));
  // One rule of the kind that can be judged is enough.
  const auto either = rules("oil_psi < 12 if rpm > 1500\noil_psi < 5");
  EXPECT_EQ(source.keyEntries(either, {}), (Entries{{DangerKind::oilPsi, Standing::flags(0)}}));
}

TEST_F(ReplayFile, TheRunTimeIsAChannelOfEveryFile) {
  const auto source = open(pull("Time (sec),Coolant Temp (F)", {"0,190"}));
  const auto watched = rules("run_s > 600\ncoolant > 220 if run_s > 60\nfbk < -0.5 if run_s > 60");
  // run_s is computed, so its rules are judged even without an engine speed column. It does not
  // make up for the absent fbk, so knock has no column.
  EXPECT_EQ(source.keyEntries(watched, source.warnings(watched, 1.5)),
            (Entries{
                {DangerKind::knock, Standing::noColumn()},
                {DangerKind::coolant, Standing::flags(0)},
                {DangerKind::other, Standing::flags(0)},
            }));
}

TEST_F(ReplayFile, DerivedChannelsCountAsPresent) {
  const auto source =
      open(pull("Time (sec),Manifold Absolute Pressure (psi),Barometric Pressure (psi)", {"0,20,14.5"}));
  // The source works this channel out as 20 - 14.5 = 5.5, so the rule is judged and does not fire.
  const auto watched = rules("boost_corr > 20");
  EXPECT_EQ(source.keyEntries(watched, {}), (Entries{{DangerKind::boost, Standing::flags(0)}}));
}

TEST_F(ReplayFile, NoRulesNoEntries) {
  EXPECT_TRUE(open("Time (sec),RPM (rpm)\n0,1\n").keyEntries({}, {}).empty());
}

}  // namespace
}  // namespace vantrel

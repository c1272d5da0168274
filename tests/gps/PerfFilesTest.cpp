/*
 * Checks what PerfMeter keeps on disk: the bests in perf.txt, read when a meter is built and
 * rewritten on a new best or a reset, and the run log in perf.csv, which gains a row when a run
 * counts. Simulated drives from countedRun() and rolls() feed the meter, then the file text is
 * compared. Calling meter() again on the same folder acts as a restart and shows what is read
 * back, while *meter_ carries on with the same meter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>

#include "PerfDrive.h"
#include "gps/PerfMeter.h"
#include "platform/LogText.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"
#include "support/UnusableFile.h"

namespace vantrel {
namespace {

const std::string comments =
    "# Vantrel Log - best performance numbers. Delete a line to forget it,\n"
    "# or use RESET BESTS on the performance page.\n";
const std::string header =
    "When,Source,0-60 (s),0-100 (s),60 ft (s),1/8 (s),1/8 trap (mph),1/4 (s),1/4 trap (mph),Peak (mph),DA (ft)";
// The row of a countedRun(): it tops out near 70 mph after about 180 ft, so 0-100, the 1/8 and 1/4
// mile times, their traps and DA stay empty.
const std::regex rowPattern(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,GPS,[0-9.]*,,[0-9.]+,,,,,[0-9.]+,)");

/// A counted standing start: 0-70 mph at 20 mph a second with full throttle, then a stop.
void countedRun(PerfMeter& meter, double throttle = 100) {
  test::PerfDrive drive{meter, 0};  // an earlier clock than the last run's costs one sample, no more
  drive.standstill();
  drive.accelerate([](double s) { return 20 * s; }, 70, throttle);
  drive.stop();
}

/// A 40-100 and a 60-130 roll at 10 mph a second: bests of 6 and 7 s, written at once.
void rolls(PerfMeter& meter) {
  // The first sample is already at 30 mph, so no standing start is launched and only the roll
  // windows are timed.
  test::PerfDrive drive{meter, 0};
  drive.at(0, 30);
  drive.accelerate([](double s) { return 30 + 10 * s; }, 135);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  for (const auto line : splitLines(text)) result.emplace_back(line);
  return result;
}

class PerfFiles : public ::testing::Test {
 protected:
  // Destroys the meter in use and builds one that reads the folder again. 75 is the lowest launch
  // throttle in percent that counts, 0 the rollout in feet.
  PerfMeter& meter(std::optional<std::string> kind = std::nullopt) {
    meter_.emplace(folder_.path(), std::move(kind), 75, 0);
    return *meter_;
  }
  std::string bests() const { return folder_.read("perf.txt"); }
  std::string log() const { return folder_.read("perf.csv"); }

  test::TempFolder folder_;
  std::optional<PerfMeter> meter_;
};

TEST_F(PerfFiles, KindsNameTheirOwnFiles) {
  EXPECT_EQ(meter().path(), folder_ / "perf.txt");
  EXPECT_EQ(meter_->csvPath(), folder_ / "perf.csv");
  EXPECT_EQ(meter("sim").path(), folder_ / "perf-sim.txt");
  EXPECT_EQ(meter_->csvPath(), folder_ / "perf-sim.csv");
  EXPECT_EQ(meter("replay").path(), folder_ / "perf-replay.txt");
  EXPECT_EQ(meter_->csvPath(), folder_ / "perf-replay.csv");
  countedRun(*meter_);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "perf-replay.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "perf-replay.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "perf.txt"));
}

// Spaces and tabs around keys and values are dropped, the later of two equal keys wins, and lines
// without a key or a finite decimal number are skipped. An unknown key such as foo survives the
// rewrite. Roll bests go to rolls, not to best, and are written after the sorted rest.
TEST_F(PerfFiles, BestsAreReadAndWrittenBackInOrder) {
  folder_.write("perf.txt",
                "t60 = 4.250\n  r40100\t=\t5.1 \n# t100 = 3\nno equals here\nfoo = 1\ntrap8 = 90\ntrap8 = 91\n"
                "t100 = fast\nt60ft = nan\neighth = 0x10\nquarter = inf\n=\n");
  const auto snapshot = meter().snapshot();
  EXPECT_EQ(snapshot.best, (std::map<std::string, double>{{"foo", 1}, {"t60", 4.25}, {"trap8", 91}}));
  EXPECT_EQ(snapshot.rolls[1].best, 5.1);
  EXPECT_TRUE(std::isnan(snapshot.rolls[0].best));

  rolls(*meter_);  // a new 60-130 best; the 40-100 roll at 6 s is no better than 5.1
  EXPECT_EQ(bests(), comments + "foo = 1\nt60 = 4.25\ntrap8 = 91\nr60130 = 7\nr40100 = 5.1\n");
}

// Values are written with up to three decimals and without trailing zeros: 12.3456 becomes 12.346,
// 5.000 becomes 5, and 0.0004 rounds to 0.
TEST_F(PerfFiles, NumberForms) {
  folder_.write("perf.txt", "a = 12.3456\nb = 100\nc = 4.250\nd = 5.000\ne = 0.0004\nf = -2.5\ng = 1e3\n");
  rolls(meter());
  EXPECT_EQ(bests(), comments + "a = 12.346\nb = 100\nc = 4.25\nd = 5\ne = 0\nf = -2.5\ng = 1000\nr60130 = 7\n"
                                "r40100 = 6\n");
}

TEST_F(PerfFiles, ADeletedLineIsForgotten) {
  countedRun(meter());
  const std::string written = bests();
  // The space after t60 keeps the t60ft line from matching.
  ASSERT_NE(written.find("\nt60 = "), std::string::npos);
  std::string edited;
  for (const auto& line : lines(written)) {
    if (!line.starts_with("t60 =")) edited += line + "\n";
  }
  folder_.write("perf.txt", edited);
  const auto best = meter().snapshot().best;
  EXPECT_FALSE(best.contains("t60"));
  EXPECT_TRUE(best.contains("t60ft"));
}

// Bytes that are not valid UTF-8 are read as Windows-1252: E9 becomes the UTF-8 pair C3 A9. The
// rewrite is in UTF-8 and puts the standard comment lines in place of the typed one.
TEST_F(PerfFiles, AHandTypedWindows1252FileIsKept) {
  folder_.write("perf.txt", "# Bestzeiten f\xFCr den WRX\nt60 = 4.5\ncaf\xE9 = 2\n");
  const auto best = meter().snapshot().best;
  EXPECT_EQ(best, (std::map<std::string, double>{{"caf\xC3\xA9", 2}, {"t60", 4.5}}));
  rolls(*meter_);
  EXPECT_EQ(bests(), comments + "caf\xC3\xA9 = 2\nt60 = 4.5\nr60130 = 7\nr40100 = 6\n");
}

TEST(PerfBests, AnUnusableFileIsNeverReadNorReplaced) {
  test::withEachUnusableFile("perf.txt", "t60 = 4.5\n", [](const test::UnusableFile& file) {
    PerfMeter meter(file.folder().path(), std::nullopt, 75, 0);
    EXPECT_TRUE(meter.snapshot().best.empty());
    countedRun(meter);
    EXPECT_FALSE(meter.snapshot().best.empty());  // kept in memory
    meter.resetBests();
    // The run still reaches the run log beside it.
    EXPECT_TRUE(std::regex_match(lines(file.folder().read("perf.csv")).back(), rowPattern));
  });
}

TEST_F(PerfFiles, ResetKeepsTheIgnoredRunAndTheRunUnderWay) {
  countedRun(meter(), 50);
  ASSERT_TRUE(meter_->snapshot().ignored);
  rolls(*meter_);
  ASSERT_FALSE(std::isnan(meter_->snapshot().rolls[0].best));

  test::PerfDrive drive{*meter_, 5000};
  drive.standstill();
  drive.accelerate([](double s) { return 20 * s; }, 30);
  // Resets in the middle of a run, at about 30 mph: bests and roll times go, while the run and the
  // earlier ignored one stay. With no best left, the finished run must supply t60 exactly.
  meter_->resetBests();
  EXPECT_EQ(bests(), comments);
  auto snapshot = meter_->snapshot();
  EXPECT_TRUE(snapshot.best.empty());
  EXPECT_TRUE(std::isnan(snapshot.rolls[0].best) && std::isnan(snapshot.rolls[0].last));
  EXPECT_TRUE(snapshot.running);
  EXPECT_TRUE(snapshot.ignored);

  drive.accelerate([](double s) { return 30 + 20 * s; }, 70);
  drive.stop();
  snapshot = meter_->snapshot();
  ASSERT_TRUE(snapshot.last);
  EXPECT_EQ(snapshot.best.at("t60"), snapshot.last->t60);
  EXPECT_TRUE(snapshot.ignored);
  EXPECT_NE(bests().find("t60 = "), std::string::npos);
}

TEST_F(PerfFiles, TheRunLogRow) {
  // The row gives the time as text, so the zone is pinned to make 12:34:56 hold on any machine.
  test::ScopedTimeZone utc("UTC");
  using namespace std::chrono;
  PerfRun run;
  run.when = sys_days(year(2024) / 5 / 1) + hours(12) + minutes(34) + seconds(56);
  run.source = "GPS from position";
  run.t60 = 4.123;
  run.t60ft = 2;
  run.peakMph = 64.3;
  EXPECT_EQ(PerfMeter::csvRow(run), "2024-05-01 12:34:56,GPS from position,4.12,,2.00,,,,,64.3,\n");

  run.t100 = 9.876;
  run.tEighth = 7.1;
  run.trapEighth = 95.556;
  run.tQuarter = 11.2;
  run.trapQuarter = 120.1;
  run.da = 1234.4;
  // Times and traps get two decimals, the peak one and DA none; a value that is not set leaves its
  // field empty, so the columns keep their places.
  EXPECT_EQ(PerfMeter::csvRow(run),
            "2024-05-01 12:34:56,GPS from position,4.12,9.88,2.00,7.10,95.56,11.20,120.10,64.3,1234\n");
}

TEST_F(PerfFiles, ANewRunLogGetsTheHeader) {
  countedRun(meter());
  countedRun(*meter_);
  const auto rows = lines(log());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], header);
  EXPECT_TRUE(std::regex_match(rows[1], rowPattern)) << rows[1];
  EXPECT_TRUE(std::regex_match(rows[2], rowPattern)) << rows[2];
  EXPECT_EQ(log().back(), '\n');
  EXPECT_EQ(log().find('\r'), std::string::npos);
}

// A first line that begins like the header is replaced by the current one, a different first line
// stays below an added header, and an absent final line feed is supplied before the new row. A
// file that is not UTF-8 keeps its text and only gains the row.
TEST_F(PerfFiles, AnExistingRunLogIsKept) {
  const std::string old = "2023-01-01 00:00:00,GPS,5.00";
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> after;  // without the new row
  };
  const std::vector<Case> cases = {
      {"the current header", header + "\n" + old + "\n", {header, old}},
      {"an older header", "When,Source,0-60 (s)\n" + old + "\n", {header, old}},
      {"an older header alone, no line feed", "When,Source", {header}},
      {"no header at all", "my runs\n" + old + "\n", {header, "my runs", old}},
      {"no line feed at the end", header + "\n" + old, {header, old}},
      {"an empty file", "", {header}},
      {"not UTF-8: only appended to", "When,Source\n\xFF\n", {"When,Source", "\xFF"}},
  };
  for (const Case& c : cases) {
    folder_.write("perf.csv", c.before);
    countedRun(meter());
    auto rows = lines(log());
    ASSERT_FALSE(rows.empty()) << c.name;
    EXPECT_TRUE(std::regex_match(rows.back(), rowPattern)) << c.name;
    // The new row carries the current time, so it is matched by pattern and taken off before the
    // exact comparison.
    rows.pop_back();
    EXPECT_EQ(rows, c.after) << c.name;
  }
}

TEST_F(PerfFiles, ARunLogOnAFullDiskKeepsWholeRowsOnly) {
  countedRun(meter());
  const std::string before = log();
  {
    // Room for a few more bytes of the log, not for the row.
    test::ScopedFileSizeLimit full(before.size() + 10);
    // Ten bytes fit and the row does not, so a part already written has to be taken back. The run
    // is not saved up for later: the log ends up with the header, the first run and the third.
    countedRun(*meter_);
  }
  EXPECT_EQ(log(), before);
  countedRun(*meter_);  // room again
  const auto rows = lines(log());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(std::regex_match(rows[2], rowPattern)) << rows[2];
}

// At 50% throttle the first run misses the 75% gate; the second is discarded before stop() could
// finish it. Neither gets far past 70 mph, so no roll completes and writes a best either.
TEST_F(PerfFiles, UncountedAndDiscardedRunsWriteNothing) {
  countedRun(meter(), 50);
  test::PerfDrive drive{*meter_, 100};
  drive.standstill();
  drive.accelerate([](double s) { return 20 * s; }, 70);
  meter_->discardRun();
  drive.stop();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "perf.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "perf.csv"));
}

}  // namespace
}  // namespace vantrel

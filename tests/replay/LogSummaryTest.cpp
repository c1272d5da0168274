#include "replay/LogSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

/// Seconds since the epoch of a date read from a name; none when none was read.
std::optional<long long> epochSeconds(std::string_view name) {
  const auto date = LogSummary::dateFromName(name);
  if (!date) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count();
}

TEST(LogSummaryDateFromName, ReadsTheStampAfterTheFirstDashInLocalTime) {
  const test::ScopedTimeZone berlin("Europe/Berlin");
  // Expected moments worked out with Python's zoneinfo for Europe/Berlin.
  const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
      {"pull-20240612-184501.csv", 1718210701},  // summer time, UTC+2
      {"sim-20240612-184501.csv", 1718210701},
      {"listen-20240612-184501.csv", 1718210701},
      {"listen-20240102-030405-2.csv", 1704161045},  // winter time, UTC+1; a counter after it
      {"x-20240612-184501", 1718210701},             // exactly 15 characters follow the dash
      {"x-20240612-18450", std::nullopt},            // 14
      {"pull-2024.csv", std::nullopt},
      {"pull20240612-184501.csv", std::nullopt},  // the first dash is inside the stamp
      {"pull", std::nullopt},
      {"", std::nullopt},
      {"listen-sim-20240612-184501.csv", std::nullopt},
      {"pull-20240612_184501.csv", std::nullopt},
      {"pull-2024061a-184501.csv", std::nullopt},
      {"pull-+2024061-184501.csv", std::nullopt},
      {"pull-20240229-235959.csv", 1709247599},  // a leap day
      {"pull-20230229-120000.csv", std::nullopt},
      {"pull-20240430-000000.csv", 1714428000},
      {"pull-20240431-000000.csv", std::nullopt},
      {"pull-20241231-235959.csv", 1735685999},
      {"pull-20241301-000000.csv", std::nullopt},
      {"pull-20240001-000000.csv", std::nullopt},
      {"pull-20240100-000000.csv", std::nullopt},
      {"pull-20240101-000000.csv", 1704063600},
      {"pull-20240612-240000.csv", std::nullopt},
      {"pull-20240612-186000.csv", std::nullopt},
      {"pull-20240612-184560.csv", std::nullopt},
  };
  for (const auto& [name, seconds] : cases) EXPECT_EQ(epochSeconds(name), seconds) << name;
}

TEST(LogSummaryDateFromName, FollowsTheLocalTimeZone) {
  const test::ScopedTimeZone utc("UTC");
  EXPECT_EQ(epochSeconds("pull-20240612-184501.csv"), 1718217901);
}

class LogFiles : public ::testing::Test {
 protected:
  /// Writes a file `hoursOld` hours old by its modification time.
  void write(const std::string& name, const std::string& text, int hoursOld = 0) {
    folder_.write(name, text, std::chrono::system_clock::now() - std::chrono::hours(hoursOld));
  }
  /// The listed files, relative to the folder.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (const auto& file : LogSummary::logFiles(folder_.path())) {
      names.push_back(file.lexically_relative(folder_.path()).string());
    }
    return names;
  }

  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
};

TEST_F(LogFiles, TakesPullsByNameAndOtherLogsByTheirFirstColumn) {
  write("pull-20240612-184501.csv", "");  // by name alone, whatever it holds
  write("sim-20240612-184502.csv", "x\n");
  write("pull-notes.txt", "Time (sec)\n");  // not a CSV
  write("PULL-20240612-184503.csv", "RPM\n");  // the name test keeps case
  write("PULL-20240612-184504.csv", "Time (sec),RPM\n");
  write("datalog1.csv", "\" \"Time (sec)\",RPM (RPM)\n");  // the quote and blanks are trimmed
  write("listen-20240612-184505.CSV", "\n\nTIME,rpm\n");  // the first non-empty line counts
  write("other.csv", "RPM,Time (sec)\n");
  write("empty.csv", "");
  std::filesystem::create_directory(folder_ / "pull-20240612-184506.csv");  // a folder is no log

  std::vector<std::string> names = listed();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PULL-20240612-184504.csv", "datalog1.csv", "listen-20240612-184505.CSV",
                                             "pull-20240612-184501.csv", "sim-20240612-184502.csv"}));
}

TEST_F(LogFiles, LooksIntoTheAccessportFolderOnly) {
  write("accessport/datalog3.csv", "Time (sec),AP Info:[x]\n");
  write("accessport/accessport/datalog4.csv", "Time (sec)\n");
  write("for-tuner/pull-20240612-184501-accessport.csv", "Time (sec)\n");
  EXPECT_EQ(listed(), std::vector<std::string>{"accessport/datalog3.csv"});
}

TEST_F(LogFiles, NewestFirstByTheNamesDateElseTheModificationTime) {
  // Now is 2024-06-12 in none of these: the name's date wins over a file's age.
  write("pull-20240612-184501.csv", "", 1000);
  write("pull-20240101-000000.csv", "", 0);
  write("datalog-new.csv", "Time (sec)\n", 0);  // dated by its modification time, today
  write("datalog-old.csv", "Time (sec)\n", 24 * 365 * 30);  // 30 years ago: before the pulls
  write("pull-2024.csv", "", 24 * 365 * 10);  // no date in its name: 10 years ago
  EXPECT_EQ(listed(), (std::vector<std::string>{"datalog-new.csv", "pull-20240612-184501.csv",
                                                "pull-20240101-000000.csv", "pull-2024.csv", "datalog-old.csv"}));
}

TEST(LogFilesOfNoFolder, AreNone) {
  const test::TempFolder folder;
  EXPECT_TRUE(LogSummary::logFiles(folder / "missing").empty());
  EXPECT_TRUE(LogSummary::logFiles(folder.write("pull-20240612-184501.csv", "")).empty());
}

class Summary : public ::testing::Test {
 protected:
  LogSummary make(const std::string& name, const std::string& text) const {
    return LogSummary::make(folder_.write(name, text));
  }

  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
};

TEST_F(Summary, OfAPullGivesTheTunersFiguresOnOneLine) {
  const auto summary = make("pull-20240612-184501.csv",
                            "Time (sec),RPM (rpm),Manifold Rel Pressure (psi),AF Sensor #1 Ratio (AFR),"
                            "Feedback Knock (deg),Wideband AFR (AFR)\r\n"
                            "100.25,3120,2.5,14.70,0,14.1\r\n"
                            "\r\n"
                            "110.5,6812.4,19.43,11.02,-1.41,11.5\r\n"
                            "120.0,6500,x,0,-0.7\r\n"          // short, and an unreadable boost
                            "141.75, 7000,25,10.5,-3,10\r\n"   // leading blank: no figure but the time
                            "bad,,,,,\r\n");
  EXPECT_EQ(summary.name(), "pull-20240612-184501.csv");
  EXPECT_EQ(summary.rows, 5u);
  EXPECT_DOUBLE_EQ(summary.seconds, 41.5);
  EXPECT_DOUBLE_EQ(summary.maxRpm, 6812.4);
  EXPECT_DOUBLE_EQ(summary.maxBoost, 25);
  EXPECT_DOUBLE_EQ(summary.minAfr, 10.5);
  EXPECT_DOUBLE_EQ(summary.minKnock, -3);
  EXPECT_EQ(summary.error, std::nullopt);
  EXPECT_EQ(summary.source, std::nullopt);
  EXPECT_EQ(summary.line(), "2024-06-12 18:45:01, 42 s, 5 rows, max 6,812 rpm, 25.0 psi, lowest AFR 10.50, knock -3.0 deg");
}

TEST_F(Summary, OfAHeaderAloneHasNoFigures) {
  const auto summary = make("pull-20240612-184501.csv", "Time (sec),RPM (rpm),Feedback Knock (deg)\n");
  EXPECT_EQ(summary.rows, 0u);
  EXPECT_EQ(summary.error, std::nullopt);
  EXPECT_EQ(summary.line(), "2024-06-12 18:45:01, 0 s, 0 rows, max - rpm, - psi, lowest AFR -, no knock");
}

TEST_F(Summary, TakesOnlyTheFiguresThatCount) {
  // A zero AFR is no reading; a knock of 0 is no knock; without a time column there is no span.
  const auto summary = make("datalog1.csv", "RPM (RPM),AF Sens 1 Ratio (AFR),Feedback Knock (\xC2\xB0),"
                                            "\"AP Info:[AP3-SUB-004 v1.7.4.0-17889][Reflash: Stage2.ptm]\"\n"
                                            "1000,0,0,0\n2000,12.5,0,0\n");
  EXPECT_EQ(summary.rows, 2u);
  EXPECT_EQ(summary.seconds, 0);
  EXPECT_DOUBLE_EQ(summary.minAfr, 12.5);
  EXPECT_EQ(summary.minKnock, 0);
  EXPECT_EQ(summary.source, "Accessport AP3-SUB-004 v1.7.4.0 \u00B7 Stage2");
  EXPECT_TRUE(summary.line().ends_with(", 0 s, 2 rows, max 2,000 rpm, - psi, lowest AFR 12.50, no knock"));
}

TEST_F(Summary, FindsBoostByItsAliasesInOrder) {
  // "Boost (COBB" is asked for first, so it wins over an earlier relative-pressure column.
  const auto summary = make("pull-x.csv", "Time (sec),Manifold Rel Pressure (psi),Boost (COBB mmHg) (psi)\n0,30,12\n");
  EXPECT_EQ(summary.maxBoost, 12);
}

TEST_F(Summary, RoundsTheSpanHalfAwayFromZero) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0\n41.49\n", ", 41 s,"}, {"0\n41.5\n", ", 42 s,"}, {"41.5\n0\n", ", -42 s,"}, {"0\n0.4\n", ", 0 s,"},
      {"-1e308\n1e308\n", ", - s,"},  // a span past any double is no figure
      {"0\n1180591620717411303424\n", ", 1180591620717411303424 s,"},  // 2^70: past any 64-bit whole number
  };
  for (const auto& [rows, span] : cases) {
    EXPECT_NE(make("pull-x.csv", "Time (sec)\n" + rows).line().find(span), std::string::npos) << rows;
  }
}

TEST_F(Summary, SaysWhyAFileGaveNothing) {
  const auto empty = make("pull-20240612-184501.csv", "\n\r\n");
  EXPECT_EQ(empty.error, "empty");
  std::filesystem::create_directory(folder_ / "pull-x.csv");
  const auto unreadable = LogSummary::make(folder_ / "pull-x.csv");
  EXPECT_EQ(unreadable.error, "unreadable");
  const auto missing = LogSummary::make(folder_ / "missing.csv");
  EXPECT_EQ(missing.error, "unreadable");
  EXPECT_EQ(missing.when, std::nullopt);
  EXPECT_EQ(missing.line(), "missing.csv, 0 s, 0 rows, max - rpm, - psi, lowest AFR -, no knock");
}

TEST_F(Summary, IsDatedByTheNameElseTheModificationTime) {
  const auto modified = std::chrono::sys_days{std::chrono::March / 3 / 2021} + std::chrono::hours(4);
  const auto summary = LogSummary::make(folder_.write("pull-2024.csv", "Time (sec)\n", modified));
  EXPECT_EQ(summary.when, modified);
  EXPECT_TRUE(summary.line().starts_with("2021-03-03 04:00:00, ")) << summary.line();
}

}  // namespace
}  // namespace vantrel

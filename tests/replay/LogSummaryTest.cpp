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

}  // namespace
}  // namespace vantrel

#include "replay/LogSummary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/ScopedTimeZone.h"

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

}  // namespace
}  // namespace vantrel

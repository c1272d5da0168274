#include "platform/TraceLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/AsOrdinaryUser.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using namespace std::chrono;

// 1700000000 s after the epoch is 2023-11-14 22:13:20 UTC.
const system_clock::time_point mid = system_clock::time_point(seconds(1700000000));
const system_clock::time_point moment = mid + milliseconds(250);

TEST(TraceLogStamp, CutToTheMillisecond) {
  test::ScopedTimeZone zone("UTC");
  const struct {
    system_clock::duration after;
    const char* stamp;
  } cases[] = {
      {milliseconds(0), "2023-11-14 22:13:20.000"},
      {milliseconds(7), "2023-11-14 22:13:20.007"},
      {microseconds(123999), "2023-11-14 22:13:20.123"},
      {microseconds(999999), "2023-11-14 22:13:20.999"},
      {milliseconds(1000), "2023-11-14 22:13:21.000"},
      {-microseconds(1), "2023-11-14 22:13:19.999"},
  };
  for (const auto& c : cases) EXPECT_EQ(TraceLog::stamp(mid + c.after), c.stamp);
}

TEST(TraceLogStamp, MomentsBeforeTheEpoch) {
  test::ScopedTimeZone zone("UTC");
  EXPECT_EQ(TraceLog::stamp(system_clock::time_point(-milliseconds(500))), "1969-12-31 23:59:59.500");
}

class TraceLogFile : public ::testing::Test {
 protected:
  std::string text() const { return folder_.read("session.log"); }
  std::uintmax_t size() const { return std::filesystem::file_size(folder_ / "session.log"); }

  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
  TraceLog log_{folder_ / "session.log"};
};

TEST_F(TraceLogFile, TheFirstLineCreatesTheFile) {
  log_.append("connecting to /dev/ttyUSB0", moment);
  EXPECT_EQ(text(), "2023-11-14 22:13:20.250  connecting to /dev/ttyUSB0\n");
}

TEST_F(TraceLogFile, LinesAreAppendedAsGiven) {
  log_.append("first", moment);
  log_.append("ends in a break\n", moment + milliseconds(5));
  log_.append("", moment + seconds(1));
  EXPECT_EQ(text(),
            "2023-11-14 22:13:20.250  first\n"
            "2023-11-14 22:13:20.255  ends in a break\n\n"
            "2023-11-14 22:13:21.250  \n");
}

TEST_F(TraceLogFile, StampedNow) {
  log_.append("now");
  EXPECT_TRUE(std::regex_match(text(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  now\n)"))) << text();
}

TEST_F(TraceLogFile, AFileOverTheLimitKeepsItsNewestBytes) {
  // One byte over: the newest 500,000 bytes stay, then the new line.
  const std::string old = "A" + std::string(499'999, 'x') + std::string(500'000, 'y') + "\xC3";
  folder_.write("session.log", old);
  log_.append("after the cut", moment);
  const std::string line = "2023-11-14 22:13:20.250  after the cut\n";
  EXPECT_EQ(size(), 500'000 + line.size());
  EXPECT_EQ(text(), old.substr(old.size() - 500'000) + line);
}

TEST_F(TraceLogFile, AFileAtTheLimitIsNotCut) {
  const std::string old(1'000'000, 'x');
  folder_.write("session.log", old);
  log_.append("kept whole", moment);
  EXPECT_EQ(text(), old + "2023-11-14 22:13:20.250  kept whole\n");
}

TEST_F(TraceLogFile, TheCutKeepsTheFileItself) {
  folder_.write("session.log", std::string(20, 'x'));
  ASSERT_EQ(::chmod((folder_ / "session.log").c_str(), 0600), 0);
  TraceLog small(folder_ / "session.log", 10, 4);
  small.append("m", moment);
  EXPECT_EQ(text(), "xxxx2023-11-14 22:13:20.250  m\n");
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "session.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

TEST_F(TraceLogFile, AnAppendIntoAFullFileSystemLeavesWholeLinesOnly) {
  const std::string first = "2023-11-14 22:13:20.250  first\n";    // 31 bytes
  const std::string second = "2023-11-14 22:13:20.250  second\n";  // 32 bytes
  {
    // Room for the two lines and half of a third.
    test::ScopedFileSizeLimit full(31 + 32 + 16);
    log_.append("first", moment);
    log_.append("second", moment);
    log_.append("third does not fit", moment);
    log_.append("nor the fourth", moment);
  }
  EXPECT_EQ(text(), first + second);
  log_.append("fifth", moment);  // room again
  EXPECT_EQ(text(), first + second + "2023-11-14 22:13:20.250  fifth\n");
}

TEST_F(TraceLogFile, ALogWhoseCutCannotBeMadeStopsGrowingAndSaysWhyOnce) {
  // The cut needs a new file beside the log, which a folder that cannot be written refuses.
  const std::filesystem::path folder = folder_ / "logs";
  std::filesystem::create_directory(folder);
  const std::filesystem::path path = folder / "session.log";
  folder_.write(path, std::string(20, 'x'));
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  TraceLog small(path, 10, 4);
  std::filesystem::permissions(folder, std::filesystem::perms(0555));
  {
    test::AsOrdinaryUser user(folder_);
    small.append("m", moment);
    small.append("n", moment);
  }
  const std::string halt =
      "2023-11-14 22:13:20.250  session.log is larger than 10 bytes and could not be cut to its newest 4 bytes "
      "(Permission denied): no more lines are added until it can be cut\n";
  EXPECT_EQ(folder_.read(path), std::string(20, 'x') + halt);

  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  small.append("o", moment);  // the cut succeeds again, and the lines come back
  EXPECT_EQ(folder_.read(path), "cut\n2023-11-14 22:13:20.250  o\n");
}

TEST_F(TraceLogFile, ALogThatCannotBeOpenedIsLeftAlone) {
  std::filesystem::create_directory(folder_ / "session.log");
  log_.append("lost", moment);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "session.log"));

  TraceLog nowhere(folder_ / "missing" / "gps.log");
  nowhere.append("lost too", moment);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

}  // namespace
}  // namespace vantrel

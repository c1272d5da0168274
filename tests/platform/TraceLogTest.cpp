#include "platform/TraceLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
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

// A power cut can leave the diary ending in half a line: the next line still begins one of its own.
TEST_F(TraceLogFile, ALineAfterALastLineCutShortBeginsALineOfItsOwn) {
  const std::string line = "2023-11-14 22:13:20.250  m\n";
  const struct {
    std::string old;
    std::uintmax_t cutAbove;
    std::string after;
  } cases[] = {
      {"", 1000, line},
      {"\n", 1000, "\n" + line},
      {"whole\n", 1000, "whole\n" + line},
      {"cut short by a crash", 1000, "cut short by a crash\n" + line},
      {"whole\ncut short", 1000, "whole\ncut short\n" + line},
      {"caf\xC3", 1000, "caf\xC3\n" + line},                   // cut inside a character
      {"older\nnewer\ncut short", 10, "newer\ncut short\n" + line},  // and over the limit
  };
  for (const auto& c : cases) {
    folder_.write("session.log", c.old);
    TraceLog small(folder_ / "session.log", c.cutAbove, 16);
    small.append("m", moment);
    EXPECT_EQ(text(), c.after) << c.old;
  }
}

TEST_F(TraceLogFile, StampedNow) {
  log_.append("now");
  EXPECT_TRUE(std::regex_match(text(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  now\n)"))) << text();
}

TEST_F(TraceLogFile, AFileOverTheLimitKeepsItsNewestWholeLines) {
  // 18,182 lines of 55 bytes, 1,000,010 in all: the newest 9,090 of them fit in 500,000 bytes.
  std::string old;
  for (int number = 0; number < 18'182; ++number) {
    char line[64];
    std::snprintf(line, sizeof line, "2023-11-14 22:13:20.250  line %06d of an old session\n", number);
    old += line;
  }
  ASSERT_EQ(old.size(), 1'000'010u);
  folder_.write("session.log", old);
  log_.append("after the cut", moment);
  const std::string line = "2023-11-14 22:13:20.250  after the cut\n";
  EXPECT_EQ(size(), 499'950 + line.size());
  EXPECT_TRUE(text().starts_with("2023-11-14 22:13:20.250  line 009092 of an old session\n")) << text().substr(0, 80);
  EXPECT_EQ(text(), old.substr(old.size() - 499'950) + line);
}

TEST_F(TraceLogFile, TheCutBeginsAtTheStartOfALine) {
  const std::string old = "first line\nsecond\nthird\n";  // 11 + 7 + 6 bytes
  const struct {
    std::string old;
    std::uintmax_t keep;
    std::string kept;
  } cases[] = {
      {old, 12, "third\n"},                                 // the newest 12 bytes begin inside "second"
      {old, 13, "second\nthird\n"},                         // exactly at the start of "second"
      {old, 14, "second\nthird\n"},                         // on the line feed before it
      {old, 23, "second\nthird\n"},                         // one byte short of the whole file
      {old, 24, old},                                       // the whole file
      {old, 6, "third\n"},                                  // the newest line alone
      {old, 5, ""},                                         // one byte short of it
      {"short\n" + std::string(30, 'h') + "\n", 20, ""},    // a line longer than the kept part
      {std::string(40, 'h') + "\nlast\n", 20, "last\n"},   // one before the newest lines
      {"no line feed " + std::string(30, 'n'), 20, ""},     // a file of one unended line
  };
  for (const auto& c : cases) {
    folder_.write("session.log", c.old);
    TraceLog small(folder_ / "session.log", 10, c.keep);
    small.append("m", moment);
    EXPECT_EQ(text(), c.kept + "2023-11-14 22:13:20.250  m\n") << "keep " << c.keep << " of " << c.old;
  }
}

TEST_F(TraceLogFile, AFileAtTheLimitIsNotCut) {
  const std::string old = std::string(999'999, 'x') + "\n";
  folder_.write("session.log", old);
  log_.append("kept whole", moment);
  EXPECT_EQ(text(), old + "2023-11-14 22:13:20.250  kept whole\n");
}

TEST_F(TraceLogFile, TheCutKeepsTheFileItself) {
  folder_.write("session.log", std::string(15, 'x') + "\nxxx\n");
  ASSERT_EQ(::chmod((folder_ / "session.log").c_str(), 0600), 0);
  TraceLog small(folder_ / "session.log", 10, 4);
  small.append("m", moment);
  EXPECT_EQ(text(), "xxx\n2023-11-14 22:13:20.250  m\n");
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
  folder_.write(path, std::string(19, 'x') + "\n");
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
  EXPECT_EQ(folder_.read(path), std::string(19, 'x') + "\n" + halt);

  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  small.append("o", moment);  // the cut succeeds again (the halt line is too long to keep), and the lines come back
  EXPECT_EQ(folder_.read(path), "2023-11-14 22:13:20.250  o\n");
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

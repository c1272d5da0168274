#include "replay/AccessportExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace vantrel {
namespace {

const std::string stage2Info = "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2.ptm]";

class DatalogBesideAPull : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& text, int hoursOld = 0) {
    return folder_.write(name, text, std::chrono::system_clock::now() - std::chrono::hours(hoursOld));
  }

  test::TempFolder folder_;
};

TEST_F(DatalogBesideAPull, TheNewestLogWithAnInfoTitleWins) {
  write("pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n0,800\n");
  write("datalog1.csv", "Time (sec),RPM (RPM),\"AP Info:[old][Reflash: Stock.ptm]\"\n0,800,0\n", 48);
  const auto newest = write("accessport/datalog2.csv", "Time (sec),RPM (RPM),\"" + stage2Info + "\"\r\n0,800,0\r\n", 1);
  write("datalog3.csv", "Time (sec),RPM (RPM)\n0,800\n");  // newer, but no AP Info

  const auto datalog = AccessportExport::readDatalog(folder_.path());
  ASSERT_TRUE(datalog);
  EXPECT_EQ(datalog->url, newest);
  EXPECT_EQ(datalog->head, (std::vector<std::string>{"Time (sec)", "RPM (RPM)", "\"" + stage2Info + "\""}));
  EXPECT_EQ(datalog->apInfo(), "\"" + stage2Info + "\"");
}

TEST_F(DatalogBesideAPull, NoneWithoutAnInfoTitle) {
  EXPECT_EQ(AccessportExport::readDatalog(folder_.path()), std::nullopt);
  write("pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n");
  write("datalog1.csv", "Time (sec),RPM (RPM),AP Inf:[x]\n");
  write("notes.txt", "Time (sec),AP Info:[x]\n");  // not a log
  EXPECT_EQ(AccessportExport::readDatalog(folder_.path()), std::nullopt);
  EXPECT_EQ(AccessportExport::readDatalog(folder_ / "missing"), std::nullopt);
}

TEST_F(DatalogBesideAPull, AnInfoTitleBeyondTheFirstBytesIsNotSeen) {
  // Only the head of each file is read: a first line longer than that is cut before the title.
  write("datalog1.csv", "Time (sec)," + std::string(16384, 'x') + ",AP Info:[x]\n");
  EXPECT_EQ(AccessportExport::readDatalog(folder_.path()), std::nullopt);
}

TEST(DatalogInfoTitle, IsTheFirstInfoFieldTrimmedAndQuotedOnce) {
  const struct {
    std::vector<std::string> head;
    std::optional<std::string> apInfo;
  } cases[] = {
      {{"Time (sec)", "AP Info:[a]"}, "\"AP Info:[a]\""},
      {{"Time (sec)", "\"AP Info:[a]\""}, "\"AP Info:[a]\""},
      {{" \" \tAP Info:[a] \"\" "}, "\"AP Info:[a]\""},  // blanks and quotes in any mix
      {{"\"AP Info:[a]", "AP Info:[b]"}, "\"AP Info:[a]\""},
      {{"ap info:[a]", "AP Info:"}, "\"AP Info:\""},  // exact case
      {{"Time (sec)", "RPM (RPM)"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    const AccessportExport::Datalog datalog{"datalog.csv", c.head};
    EXPECT_EQ(datalog.apInfo(), c.apInfo) << (c.head.empty() ? "" : c.head.front());
  }
}

}  // namespace
}  // namespace vantrel

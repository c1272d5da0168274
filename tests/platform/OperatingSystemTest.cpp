/*
 * Checks how a kernel release is cut down to a three-number version, first on fixed texts and then
 * against the running kernel, whose release is read from /proc.
 */
#include "platform/OperatingSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace vantrel {
namespace {

// Reading stops where the dotted numbers do, and missing ones become 0: "6.8-rc1" gives 6.8.0. A
// fourth number is dropped.
TEST(OperatingSystem, VersionTextTakesTheLeadingThreeNumbers) {
  const struct {
    const char* release;
    const char* version;
  } cases[] = {
      {"6.1.0-18-amd64", "6.1.0"},
      {"5.15.153.1-microsoft-standard-WSL2", "5.15.153"},
      {"6.8.12", "6.8.12"},
      {"6.8", "6.8.0"},
      {"6.8-rc1", "6.8.0"},
      {"6", "6.0.0"},
      {"6.", "6.0.0"},
      {"6.1.", "6.1.0"},
      {"10.20.30+", "10.20.30"},
      {"", "0.0.0"},
      {"linux", "0.0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(OperatingSystem::versionText(c.release), c.version) << c.release;
}

TEST(OperatingSystem, NameIsLinuxAndTheRunningKernelsVersion) {
  std::string release;
  std::getline(std::ifstream("/proc/sys/kernel/osrelease"), release);
  std::smatch numbers;
  ASSERT_TRUE(std::regex_search(release, numbers, std::regex(R"(^(\d+)\.(\d+))")));
  const std::string name = OperatingSystem::name();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Linux \d+\.\d+\.\d+)"))) << name;
  // The closing dot keeps 6.1 from matching 6.10. The third number is not compared, as a release
  // may lack it.
  EXPECT_TRUE(name.starts_with("Linux " + numbers.str(1) + "." + numbers.str(2) + ".")) << name << " / " << release;
}

}  // namespace
}  // namespace vantrel

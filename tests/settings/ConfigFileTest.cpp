#include "settings/ConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"
#include "support/UnusableFile.h"

namespace vantrel {
namespace {

TEST(ConfigFile, AMissingFileIsStartedFromTheBuiltInText) {
  test::TempFolder folder;
  EXPECT_EQ(ConfigFile::readOrStart(folder / "x.txt", "built in\n"), std::nullopt);
  EXPECT_EQ(folder.read("x.txt"), "built in\n");
  // The next reading parses the starter file like any file of the user's.
  EXPECT_EQ(ConfigFile::readOrStart(folder / "x.txt", "other"), "built in\n");
}

TEST(ConfigFile, ReadsUTF8ElseWindows1252) {
  test::TempFolder folder;
  folder.write("utf8.txt", "# 20\xC2\xB0""C\n");
  folder.write("cp1252.txt", "# 20\xB0""C \x80\n");
  folder.write("empty.txt", "");
  EXPECT_EQ(ConfigFile::readOrStart(folder / "utf8.txt", "x"), "# 20\xC2\xB0""C\n");
  EXPECT_EQ(ConfigFile::readOrStart(folder / "cp1252.txt", "x"), "# 20\xC2\xB0""C \xE2\x82\xAC\n");
  EXPECT_EQ(ConfigFile::readOrStart(folder / "empty.txt", "x"), "");
  EXPECT_EQ(folder.read("empty.txt"), "");
}

TEST(ConfigFile, AnUnusableFileIsThereButNeverReadNorReplaced) {
  test::withEachUnusableFile("gears.txt", "final = 3.9\n", [](const test::UnusableFile& file) {
    const ConfigFile::Contents contents = ConfigFile::read(file.path());
    EXPECT_EQ(contents.text, std::nullopt);
    EXPECT_FALSE(contents.missing);
    EXPECT_EQ(ConfigFile::readOrStart(file.path(), "starter"), std::nullopt);
  });
}

TEST(ConfigFile, ReadsAFileOfOneMebibyteAndTellsAMissingOne) {
  test::TempFolder folder;
  const std::string largest(1 << 20, '#');
  folder.write("largest.txt", largest);
  EXPECT_EQ(ConfigFile::readOrStart(folder / "largest.txt", "x")->size(), largest.size());
  EXPECT_TRUE(ConfigFile::read(folder / "absent.txt").missing);
}

TEST(ConfigFile, MissingFolderIsNotAnError) {
  test::TempFolder folder;
  EXPECT_EQ(ConfigFile::readOrStart(folder / "absent" / "x.txt", "x"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder / "absent"));
}

TEST(ConfigFile, LineNote) {
  EXPECT_EQ(ConfigFile::lineNote("gears.txt", "final = ?"), "gears.txt line not understood, ignored: final = ?");
}

}  // namespace
}  // namespace vantrel

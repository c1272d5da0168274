#include "settings/ConfigFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"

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

TEST(ConfigFile, AFileThatCannotBeReadIsNeverReplaced) {
  test::TempFolder folder;
  // A folder in the file's place cannot be read; it is left as it is.
  std::filesystem::create_directory(folder / "folder.txt");
  EXPECT_EQ(ConfigFile::readOrStart(folder / "folder.txt", "x"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.txt"));

  // A file too large to be a hand-edited one is neither read nor replaced.
  const std::string large(ConfigFile::maxBytes + 1, '#');
  folder.write("large.txt", large);
  EXPECT_EQ(ConfigFile::readOrStart(folder / "large.txt", "x"), std::nullopt);
  EXPECT_EQ(folder.read("large.txt").size(), large.size());
  const std::string largest(ConfigFile::maxBytes, '#');
  folder.write("largest.txt", largest);
  EXPECT_EQ(ConfigFile::readOrStart(folder / "largest.txt", "x")->size(), largest.size());

  // A link to nowhere is not followed to create its target.
  std::filesystem::create_symlink(folder / "nowhere" / "x.txt", folder / "link.txt");
  EXPECT_EQ(ConfigFile::readOrStart(folder / "link.txt", "x"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));

  // A named pipe would block a reader forever: it is there, but no file to read.
  ASSERT_EQ(::mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
  const ConfigFile::Contents pipe = ConfigFile::read(folder / "pipe.txt");
  EXPECT_FALSE(pipe.text.has_value());
  EXPECT_FALSE(pipe.missing);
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

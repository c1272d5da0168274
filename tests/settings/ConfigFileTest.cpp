/*
 * Runs ConfigFile against real files in temporary folders. ConfigFile::read reports text, missing
 * and problem separately, while readOrStart returns just an optional text and writes the starter
 * text when the file is absent. Its nullopt can therefore mean started, unusable or no folder, so
 * the cases also look at the disk or at read's other fields.
 */
#include "settings/ConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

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
  // The literal is split before C because C is a hex digit and would otherwise join the \xB0
  // escape.
  folder.write("utf8.txt", "# 20\xC2\xB0""C\n");
  folder.write("cp1252.txt", "# 20\xB0""C \x80\n");
  folder.write("empty.txt", "");
  EXPECT_EQ(ConfigFile::readOrStart(folder / "utf8.txt", "x"), "# 20\xC2\xB0""C\n");
  // A lone B0 is not valid UTF-8, so the bytes are taken as Windows-1252: B0 becomes C2 B0, and
  // 80, the euro sign there, becomes E2 82 AC.
  EXPECT_EQ(ConfigFile::readOrStart(folder / "cp1252.txt", "x"), "# 20\xC2\xB0""C \xE2\x82\xAC\n");
  // An empty file counts as read: the result holds an empty text, not nullopt, and the starter is
  // not written over it.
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

TEST(ConfigFile, SaysWhyAFileThatIsThereCannotBeUsed) {
  // Keyed by what() of each unusable file. The at() below throws for a kind without an entry, so a
  // new kind needs a line here too.
  const std::map<std::string_view, std::string> problems = {
      {"unreadable", "cannot be read (Permission denied)"},
      {"a folder in its place", "cannot be read (Is a directory)"},
      {"a named pipe", "cannot be read (Operation not supported)"},
      {"a link to nowhere", "cannot be read (No such file or directory)"},
      {"one byte over 1 MiB", "is larger than 1 MB"}};
  test::withEachUnusableFile("layout.txt", "boost\n", [&](const test::UnusableFile& file) {
    EXPECT_EQ(ConfigFile::read(file.path()).problem, problems.at(file.what()));
  });
  test::TempFolder folder;
  folder.write("cp1252.txt", "caf\xE9\n");
  const ConfigFile::Contents utf8Only = ConfigFile::read(folder / "cp1252.txt", ConfigFile::Encoding::utf8Only);
  EXPECT_EQ(utf8Only.text, std::nullopt);
  EXPECT_FALSE(utf8Only.missing);
  EXPECT_EQ(utf8Only.problem, "is not UTF-8");
  const ConfigFile::Contents either = ConfigFile::read(folder / "cp1252.txt");
  EXPECT_EQ(either.text, "caf\xC3\xA9\n");
  EXPECT_EQ(either.problem, "");
  folder.write("utf8.txt", "caf\xC3\xA9\n");
  EXPECT_EQ(ConfigFile::read(folder / "utf8.txt", ConfigFile::Encoding::utf8Only).text, "caf\xC3\xA9\n");
  EXPECT_EQ(ConfigFile::read(folder / "absent.txt").problem, "");
}

TEST(ConfigFile, ReadsAFileOfOneMebibyteAndTellsAMissingOne) {
  test::TempFolder folder;
  const std::string largest(1 << 20, '#');
  folder.write("largest.txt", largest);
  // 1 << 20 is 1,048,576 bytes, still accepted; one byte more is refused in the case above.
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

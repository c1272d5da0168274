/*
 * Checks creation that succeeds only when the name is still free, through an open handle or with
 * the whole contents at once. Failures are reported as error codes, and the tests then look at the
 * disk to see that nothing else was changed or created.
 */
#include "platform/NewFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TempFolder.h"

namespace vantrel {
namespace {

TEST(NewFile, MakesAFileOpenForAppending) {
  test::TempFolder folder;
  std::error_code error;
  FileHandle file = createNewFile(folder / "pull.csv", error);
  ASSERT_TRUE(file) << error.message();
  EXPECT_FALSE(error);
  // Two separate writes show that the second lands behind the first.
  ASSERT_EQ(::write(file.get(), "a\n", 2), 2);
  ASSERT_EQ(::write(file.get(), "b\n", 2), 2);
  file.close();
  EXPECT_EQ(folder.read("pull.csv"), "a\nb\n");
}

TEST(NewFile, NeverOpensAFileThatExists) {
  test::TempFolder folder;
  folder.write("pull.csv", "recorded rows\n");
  std::error_code error;
  EXPECT_FALSE(createNewFile(folder / "pull.csv", error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(writeNewFile(folder / "pull.csv", "new"), std::errc::file_exists);
  // The old rows show that neither refused call emptied the file.
  EXPECT_EQ(folder.read("pull.csv"), "recorded rows\n");
}

TEST(NewFile, NeverFollowsALinkToAnotherFile) {
  test::TempFolder folder;
  // The link's target does not exist, so an open that followed the link would create
  // elsewhere.txt. The link itself counts as a taken name.
  ASSERT_EQ(::symlink((folder / "elsewhere.txt").c_str(), (folder / "pull.csv").c_str()), 0);
  std::error_code error;
  EXPECT_FALSE(createNewFile(folder / "pull.csv", error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.txt"));
}

TEST(NewFile, WritesTheWholeContents) {
  test::TempFolder folder;
  EXPECT_FALSE(writeNewFile(folder / "perf.csv", "header\nrow\n"));
  EXPECT_EQ(folder.read("perf.csv"), "header\nrow\n");
}

TEST(NewFile, AMissingFolderIsAnError) {
  test::TempFolder folder;
  std::error_code error;
  // Parent folders are not created on the way.
  EXPECT_FALSE(createNewFile(folder / "gone" / "pull.csv", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace vantrel

// Room kept for a later save: the save lands on a disk that has filled meanwhile, atomically.

#include "platform/ReservedSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/SaveTemporary.h"
#include "support/ScopedTmpfs.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

/// The one save's temporary file in `folder`; empty when there is none.
fs::path roomIn(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (SaveTemporary::isName(entry.path().filename().string())) return entry.path();
  }
  return {};
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

/// Writes to `name` in `folder` until the disk refuses more.
void fillUp(const fs::path& file) {
  const std::string block(4096, 'f');
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) {
  }
  std::fclose(out);
}

TEST(ReservedSave, KeepsItsRoomAsAMarkedFileTillTheSaveFillsItAndReplacesTheFileWhole) {
  test::TempFolder folder;
  const fs::path note = folder.write("pull.note.txt", "first note");
  ::chmod(note.c_str(), 0640);

  ReservedSave save(note, 8192);
  ASSERT_FALSE(save.error());
  EXPECT_EQ(save.bytes(), 8192u);
  const fs::path room = roomIn(folder.path());
  ASSERT_FALSE(room.empty());
  EXPECT_TRUE(room.filename().string().starts_with(".pull.note.txt.vantrel-save-")) << room;
  EXPECT_EQ(fs::file_size(room), 8192u);
  // Till the save, the file is the old one whole.
  EXPECT_EQ(folder.read("pull.note.txt"), "first note");

  ASSERT_FALSE(save.save("last note"));
  EXPECT_EQ(folder.read("pull.note.txt"), "last note");
  EXPECT_EQ(modeOf(note), 0640u);
  EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"pull.note.txt"}));
  EXPECT_EQ(save.bytes(), 0u);

  // The room is used up: a second save goes the ordinary way.
  ASSERT_FALSE(save.save("later note"));
  EXPECT_EQ(folder.read("pull.note.txt"), "later note");
  EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"pull.note.txt"}));
}

TEST(ReservedSave, ATextLargerThanTheRoomIsSavedTheOrdinaryWay) {
  test::TempFolder folder;
  const fs::path note = folder.write("pull.note.txt", "first");
  struct Case {
    std::size_t room;
    std::size_t text;
  };
  for (const Case c : {Case{100, 100}, Case{100, 101}}) {
    ReservedSave save(note, c.room);
    const std::string text(c.text, 'n');
    ASSERT_FALSE(save.save(text)) << c.text;
    EXPECT_EQ(readFileBytes(note), text) << c.text;
    EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"pull.note.txt"})) << c.text;
  }
}

TEST(ReservedSave, ARoomDroppedUnusedIsRemovedAndOneNotKeptSaysWhy) {
  test::TempFolder folder;
  folder.write("pull.note.txt", "first");
  { const ReservedSave save(folder / "pull.note.txt", 4096); }
  EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"pull.note.txt"}));

  ReservedSave missing(folder / "gone" / "pull.note.txt", 4096);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(missing.bytes(), 0u);
  EXPECT_EQ(missing.save("x"), std::errc::no_such_file_or_directory);
}

TEST(ReservedSave, TheSaveLandsOnADiskThatFilledAfterTheRoomWasKept) {
  const test::ScopedTmpfs disk(300 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_FALSE(writeFileAtomically(disk / "pull.note.txt", "first note"));
  ASSERT_FALSE(writeFileAtomically(disk / "other.note.txt", "first note"));
  ReservedSave save(disk / "pull.note.txt", 16 * 1024);
  ASSERT_FALSE(save.error());
  fillUp(disk / "pull.csv");

  // Without a room the disk refuses the save; with one it lands, whole.
  const std::string last(12 * 1024, 'n');
  EXPECT_EQ(writeFileAtomically(disk / "other.note.txt", last), std::errc::no_space_on_device);
  EXPECT_EQ(readFileBytes(disk / "other.note.txt"), "first note");
  ASSERT_FALSE(save.save(last));
  EXPECT_EQ(readFileBytes(disk / "pull.note.txt"), last);
  EXPECT_EQ(test::namesIn(disk.path()), (std::vector<std::string>{"other.note.txt", "pull.csv", "pull.note.txt"}));
}

}  // namespace
}  // namespace vantrel

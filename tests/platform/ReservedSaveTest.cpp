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
  // The order of directory entries is unspecified, so this helper suits only folders that hold at
  // most one room.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (SaveTemporary::isName(entry.path().filename().string())) return entry.path();
  }
  return {};
}

mode_t modeOf(const fs::path& path) {
  // Zeroed first, so a failed stat gives mode 0 and not leftover memory.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  return info.st_mode & 07777;
}

TEST(ReservedSave, KeepsItsRoomAsAMarkedFileTillTheSaveFillsItAndReplacesTheFileWhole) {
  test::TempFolder folder;
  const fs::path note = folder.write("pull.note.txt", "first note");
  ::chmod(note.c_str(), 0640);

  // The room is taken on construction, so error() is checked before anything relies on it. An
  // error that tests false means success, here and for save and grow.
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
  // The replacement takes over the old file's mode, set to 0640 above.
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
  // The two sides of the limit: 100 bytes just fill the room and 101 are one too many. The outcome
  // must be the same either way, with no temporary file left.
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
  // The closing brace above destroyed the save, which took its temporary file along and left the
  // note alone.
  EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"pull.note.txt"}));

  ReservedSave missing(folder / "gone" / "pull.note.txt", 4096);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(missing.bytes(), 0u);
  // With no room the save goes the ordinary way, which fails for the same reason, as the folder
  // does not exist.
  EXPECT_EQ(missing.save("x"), std::errc::no_such_file_or_directory);
}

TEST(ReservedSave, TheSaveLandsOnADiskThatFilledAfterTheRoomWasKept) {
  const test::ScopedTmpfs disk(300 * 1024);
  // Mounting a file system may not be possible where the tests run, so that skips the test and
  // does not fail it.
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_FALSE(writeFileAtomically(disk / "pull.note.txt", "first note"));
  ASSERT_FALSE(writeFileAtomically(disk / "other.note.txt", "first note"));
  // The room has to be taken before the disk is filled. Its 16 KiB are more than the 12 KiB text
  // saved later.
  ReservedSave save(disk / "pull.note.txt", 16 * 1024);
  ASSERT_FALSE(save.error());
  disk.fillUp("pull.csv");

  // Without a room the disk refuses the save; with one it lands, whole.
  const std::string last(12 * 1024, 'n');
  EXPECT_EQ(writeFileAtomically(disk / "other.note.txt", last), std::errc::no_space_on_device);
  // The refused save must leave the old text whole.
  EXPECT_EQ(readFileBytes(disk / "other.note.txt"), "first note");
  ASSERT_FALSE(save.save(last));
  EXPECT_EQ(readFileBytes(disk / "pull.note.txt"), last);
  EXPECT_EQ(test::namesIn(disk.path()), (std::vector<std::string>{"other.note.txt", "pull.csv", "pull.note.txt"}));
}

// When the room cannot take the save, the save still lands the ordinary way, on the blocks the
// room gives back.
TEST(ReservedSave, ASaveTheRoomCannotTakeLandsTheOrdinaryWayOnTheRoomsOwnBlocks) {
  const test::ScopedTmpfs disk(300 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  struct Case {
    const char* what;
    std::size_t text;
    bool roomGone;
  };
  // The room takes three pages of the disk; each text needs no more than those.
  const Case cases[] = {
      {"the room's file went missing", 4096, true},
      {"a text larger than the room", 12 * 1024, false},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(writeFileAtomically(disk / "pull.note.txt", "first note")) << c.what;
    // With pages of 4096 bytes, 10,000 bytes take three, or 12,288 bytes. That is exactly the
    // second text, which is larger than the room asked for yet fits the blocks it gives back.
    ReservedSave save(disk / "pull.note.txt", 10'000);
    ASSERT_FALSE(save.error()) << c.what;
    disk.fillUp("pull.csv");
    // This comes after the filling, so that whatever the removal frees cannot go to the filler.
    if (c.roomGone) fs::remove(roomIn(disk.path()));

    const std::string last(c.text, 'n');
    EXPECT_FALSE(save.save(last)) << c.what;
    // A note that cannot be read becomes an empty text and fails the comparison below, without an
    // exception.
    const std::string saved = readFileBytes(disk / "pull.note.txt").value_or("");
    // Compared inside EXPECT_TRUE so that a failure prints 16 characters and a size, not the whole
    // text twice.
    EXPECT_TRUE(saved == last) << c.what << ": the note holds " << saved.substr(0, 16) << "… (" << saved.size()
                               << " bytes)";
    EXPECT_EQ(test::namesIn(disk.path()), (std::vector<std::string>{"pull.csv", "pull.note.txt"})) << c.what;
    // The next case writes its first note to the same disk and needs the space back.
    fs::remove(disk / "pull.csv");
  }
}

TEST(ReservedSave, TheRoomGrowsWhenTheSaveWillNeedMoreAndFollowsTheFileToANewName) {
  test::TempFolder folder;
  ReservedSave save(folder / "pull.note.txt", 4096);
  // grow takes the total wanted, not an addition: 2048 leaves the 4096 alone, and 9000 below makes
  // 9000, not 13,096.
  ASSERT_FALSE(save.grow(2048));  // smaller: kept as it is
  EXPECT_EQ(save.bytes(), 4096u);
  ASSERT_FALSE(save.grow(9000));
  EXPECT_EQ(save.bytes(), 9000u);
  EXPECT_EQ(fs::file_size(roomIn(folder.path())), 9000u);

  // The room was made under the old name. The save must still use it for the new one, and the
  // listing below shows that nothing remains of the old.
  save.redirect(folder / "pull-2.note.txt");
  EXPECT_EQ(save.path(), folder / "pull-2.note.txt");
  const std::string last(9000, 'n');
  ASSERT_FALSE(save.save(last));
  EXPECT_EQ(readFileBytes(folder / "pull-2.note.txt"), last);
  EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"pull-2.note.txt"}));
}

TEST(ReservedSave, ARoomTheDiskCannotGrowStaysAsItWas) {
  const test::ScopedTmpfs disk(300 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ReservedSave save(disk / "pull.note.txt", 8192);
  ASSERT_FALSE(save.error());
  disk.fillUp("pull.csv");
  // The disk is full, so the larger room cannot be had; the failure must not cost the 8192 bytes
  // already held.
  EXPECT_EQ(save.grow(64 * 1024), std::errc::no_space_on_device);
  EXPECT_EQ(save.bytes(), 8192u);
  // Fills the kept room to its last byte, which shows that the failed growth left all of it
  // usable.
  const std::string last(8192, 'n');
  ASSERT_FALSE(save.save(last));
  EXPECT_EQ(readFileBytes(disk / "pull.note.txt"), last);
}

}  // namespace
}  // namespace vantrel

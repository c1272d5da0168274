// The temporary files of saves: one mark in every name, and only names with it count as leftovers.

#include "platform/SaveTemporary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> entriesIn(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveTemporary, OnlyNamesWithTheMarkAreTemporaryFiles) {
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {".settings.txt.vantrel-save-a1B2c3", true},
      {".pull-20240501-123456-accessport.csv.vantrel-save-fyBy6A", true},
      {".x.vantrel-save-000000", true},
      {".noextension.vantrel-save-ZZZZZZ", true},
      // The person's own copies, among them names of the form saves had before they were marked.
      {".settings.txt.backup", false},
      {".notes.txt.before", false},
      {".best.csv.keepme", false},
      {".settings.txt.a1B2c3", false},
      {".layout.txt.ZZZZZZ", false},
      {".session.log.000000", false},
      // Near misses of the mark itself.
      {".settings.txt.vantrel-save-a1B2c", false},    // five characters
      {".settings.txt.vantrel-save-a1B2c3d", false},  // seven
      {".settings.txt.vantrel-save-a1B-c3", false},   // not letters or digits
      {".settings.txt.vantrel-save-a1B2c3.bak", false},
      {"settings.txt.vantrel-save-a1B2c3", false},  // no leading dot
      {".vantrel-save-a1B2c3", false},              // no saved name
      {"..vantrel-save-a1B2c3", false},             // the mark's own dot is no saved name
      {".settings.txt.vantrel-sav-a1B2c3", false},
      {".settings.txt.Vantrel-Save-a1B2c3", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveTemporary::isName(c.name), c.temporary) << c.name;
}

TEST(SaveTemporary, ANameIsTheTemporaryFileOfOneSavedFileOnly) {
  struct Case {
    const char* name;
    bool ofSettings;
  };
  const Case cases[] = {
      {".settings.txt.vantrel-save-a1B2c3", true},
      {".settings.txt.vantrel-save-a1B2c", false},       // not a temporary file's name at all
      {".layout.txt.vantrel-save-a1B2c3", false},        // another file's
      {".settings.txt.bak.vantrel-save-a1B2c3", false},  // a longer name that begins alike
      {".settings.vantrel-save-a1B2c3", false},          // a shorter one
      {".old.settings.txt.vantrel-save-a1B2c3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveTemporary::isNameFor(c.name, "settings.txt"), c.ofSettings) << c.name;
}

TEST(SaveTemporary, MakesAMarkedFileBesideTheSavedOneAndRemovesItUnlessItReplacedIt) {
  test::TempFolder folder;
  const fs::path saved = folder.write("settings.txt", "old");
  fs::path made;
  {
    SaveTemporary temporary(saved);
    ASSERT_FALSE(temporary.error());
    made = temporary.path();
    EXPECT_EQ(made.parent_path(), folder.path());
    EXPECT_TRUE(made.filename().string().starts_with(".settings.txt.vantrel-save-")) << made;
    EXPECT_TRUE(SaveTemporary::isName(made.filename().string())) << made;
    struct stat info {};
    ASSERT_EQ(::fstat(temporary.descriptor(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_FALSE(fs::exists(made));  // dropped without a save
  EXPECT_EQ(folder.read("settings.txt"), "old");

  SaveTemporary temporary(saved);
  ASSERT_EQ(::write(temporary.descriptor(), "new", 3), 3);
  ASSERT_FALSE(temporary.replaceSavedFile(std::nullopt));
  EXPECT_EQ(folder.read("settings.txt"), "new");
  EXPECT_EQ(entriesIn(folder.path()), (std::vector<fs::path>{"settings.txt"}));
}

// A file that must never be written over: its name is given only while no file has it, also when
// one appeared after the temporary file was made.
TEST(SaveTemporary, ANewFileIsNamedOnlyWhereNoFileIsAndSynced) {
  test::TempFolder folder;
  SaveTemporary fresh(folder / "pull.note.txt");
  ASSERT_EQ(::write(fresh.descriptor(), "made", 4), 4);
  ASSERT_FALSE(fresh.nameNewFile(0644));
  EXPECT_EQ(folder.read("pull.note.txt"), "made");
  EXPECT_EQ(fs::status(folder / "pull.note.txt").permissions(), fs::perms(0644));

  SaveTemporary late(folder / "pull.note.txt");
  SaveTemporary overLink(folder / "other.note.txt");
  folder.write("pull.note.txt", "written meanwhile");
  fs::create_symlink(folder / "nowhere", folder / "other.note.txt");
  for (SaveTemporary* temporary : {&late, &overLink}) {
    ASSERT_EQ(::write(temporary->descriptor(), "late", 4), 4);
    EXPECT_EQ(temporary->nameNewFile(0644), std::errc::file_exists);
  }
  EXPECT_EQ(folder.read("pull.note.txt"), "written meanwhile");
  EXPECT_TRUE(fs::is_symlink(folder / "other.note.txt"));
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
  EXPECT_EQ(entriesIn(folder.path()), (std::vector<fs::path>{"other.note.txt", "pull.note.txt"}));
}

TEST(SaveTemporary, AFolderThatCannotHoldItGivesTheReason) {
  test::TempFolder folder;
  const SaveTemporary temporary(folder / "missing" / "settings.txt");
  EXPECT_EQ(temporary.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(temporary.descriptor(), -1);
}

}  // namespace
}  // namespace vantrel

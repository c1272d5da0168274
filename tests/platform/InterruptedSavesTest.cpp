// What saves cut short leave: found wherever the program's saves go, links followed, and nothing
// else is touched.

#include "platform/InterruptedSaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> sorted(std::vector<fs::path> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(InterruptedSaves, AreFoundAtAnyDepthAndNothingElse) {
  test::TempFolder folder;
  for (const char* name : {".a.txt.vantrel-save-a1B2c3", "pulls/.b.csv.vantrel-save-Xy9z0Q",
                           "pulls/for-tuner/.c.csv.vantrel-save-fyBy6A", "d/e/f/.g.json.vantrel-save-000000"}) {
    fs::create_directories((folder / name).parent_path());
    folder.write(name, "left");
  }
  folder.write("pulls/.best.csv.keepme", "kept");
  folder.write("pulls/for-tuner/.c.csv.a1B2c3", "kept");

  EXPECT_EQ(sorted(removeInterruptedSaves(folder.path())),
            (std::vector<fs::path>{".a.txt.vantrel-save-a1B2c3", "d/e/f/.g.json.vantrel-save-000000",
                                   "pulls/.b.csv.vantrel-save-Xy9z0Q", "pulls/for-tuner/.c.csv.vantrel-save-fyBy6A"}));
  EXPECT_EQ(folder.read("pulls/.best.csv.keepme"), "kept");
  EXPECT_EQ(folder.read("pulls/for-tuner/.c.csv.a1B2c3"), "kept");
  EXPECT_TRUE(removeInterruptedSaves(folder.path()).empty());
  EXPECT_TRUE(removeInterruptedSaves(folder / "missing").empty());
}

// Pulls kept on another disk through a linked folder, a deeper link, and links that lead back: each
// folder is looked through once, and the walk ends.
TEST(InterruptedSaves, TheFoldersLinkedFoldersLeadToAreLookedThroughOnceEach) {
  test::TempFolder data;
  test::TempFolder disk;
  disk.write("pulls/.pull-1.note.txt.vantrel-save-Xy9z0Q", "room");
  disk.write("pulls/pull-1.csv", "Time (sec)\n");
  disk.write("pulls/.pull-1.csv.a1B2c3", "the person's");
  disk.write("archive/2024/.pull-0.note.txt.vantrel-save-000000", "room");
  fs::create_directory_symlink(disk / "pulls", data / "pulls");
  fs::create_directory_symlink(disk / "pulls", data / "pulls-again");   // the same folder twice
  fs::create_directory_symlink(disk / "archive", disk / "pulls" / "old");  // a link inside the linked folder
  fs::create_directory_symlink(data.path(), disk / "pulls" / "back");      // and circles
  fs::create_directory_symlink(disk / "pulls", disk / "pulls" / "itself");

  EXPECT_EQ(sorted(removeInterruptedSaves(data.path())),
            (std::vector<fs::path>{fs::canonical(disk / "archive/2024") / ".pull-0.note.txt.vantrel-save-000000",
                                   fs::canonical(disk / "pulls") / ".pull-1.note.txt.vantrel-save-Xy9z0Q"}));
  EXPECT_EQ(test::namesIn(disk / "pulls"),
            (std::vector<std::string>{".pull-1.csv.a1B2c3", "back", "itself", "old", "pull-1.csv"}));
  EXPECT_EQ(disk.read("pulls/.pull-1.csv.a1B2c3"), "the person's");
  EXPECT_TRUE(test::namesIn(disk / "archive/2024").empty());
  EXPECT_TRUE(fs::is_symlink(data / "pulls"));
}

// A save of a linked file writes beside the file the link leads to, under that file's own name.
TEST(InterruptedSaves, BesideALinkedFilesTargetOnlyTheLeftoversOfItsOwnSavesGo) {
  test::TempFolder data;
  test::TempFolder dotfiles;
  dotfiles.write("vantrel.txt", "shift_rpm=6500\n");
  fs::create_symlink(dotfiles / "vantrel.txt", data / "settings.txt");
  const char* left[] = {".vantrel.txt.vantrel-save-a1B2c3"};
  const char* kept[] = {
      ".settings.txt.vantrel-save-a1B2c3",   // the link's name, not its target's
      ".other.txt.vantrel-save-a1B2c3",      // another file's save
      ".vantrel.txt.vantrel-save-a1B2c",     // five characters
      ".vantrel.txt.vantrel-save-a1B2c3.x",  // more after the mark
      ".old.vantrel.txt.vantrel-save-a1B2c3",
      ".vantrel.txt.bak.vantrel-save-a1B2c3",  // a save of "vantrel.txt.bak", whose name begins as the target's
  };
  for (const char* name : left) dotfiles.write(name, "half a save");
  for (const char* name : kept) dotfiles.write(name, "kept");
  fs::create_directory(dotfiles / ".vantrel.txt.vantrel-save-F0lder");
  fs::create_symlink(dotfiles / "vantrel.txt", dotfiles / ".vantrel.txt.vantrel-save-L1nked");

  std::vector<fs::path> expected;
  for (const char* name : left) expected.push_back(fs::canonical(dotfiles.path()) / name);
  EXPECT_EQ(sorted(removeInterruptedSaves(data.path())), sorted(expected));
  for (const char* name : kept) EXPECT_EQ(dotfiles.read(name), "kept") << name;
  EXPECT_TRUE(fs::is_directory(dotfiles / ".vantrel.txt.vantrel-save-F0lder"));
  EXPECT_TRUE(fs::is_symlink(dotfiles / ".vantrel.txt.vantrel-save-L1nked"));
  EXPECT_EQ(dotfiles.read("vantrel.txt"), "shift_rpm=6500\n");
  EXPECT_TRUE(fs::is_symlink(data / "settings.txt"));
}

}  // namespace
}  // namespace vantrel

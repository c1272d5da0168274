// The program's first step: one program per data folder, and no leftovers of saves cut short.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "appmodel/AppModelFixture.h"
#include "model/ProgramStart.h"
#include "platform/FileBytes.h"
#include "support/ChildProcess.h"
#include "support/app/ScriptedPrompter.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

using Snapshot = std::map<fs::path, std::pair<std::string, fs::file_time_type>>;

/// Every entry under `root`: a file's bytes and every entry's modification time.
Snapshot snapshot(const fs::path& root) {
  Snapshot entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    entries[entry.path()] = {entry.is_regular_file() ? readFileBytes(entry.path()).value_or("") : "",
                             entry.last_write_time()};
  }
  return entries;
}

/// Starts a second program in a process of its own: whether it may run, and what it told.
std::string secondStart() {
  return inChildProcess([] {
           ScriptedPrompter prompter;
           const ProgramStart start(prompter);
           std::string told = start.mayRun() ? "runs" : "ends";
           for (const std::string& question : prompter.asked) told += "\n" + question;
           return told;
         })
      .value_or("(the child failed)");
}

class ProgramStartTest : public AppModelFixture, public testing::Test {
 protected:
  ScriptedPrompter prompter_;
};

TEST_F(ProgramStartTest, ASecondStartOnAHeldFolderEndsWithTheMessageAndChangesNoFile) {
  writeData("settings.txt", "shift_light=6500\n");
  std::optional<ProgramStart> first(std::in_place, prompter_);
  ASSERT_TRUE(first->mayRun());
  EXPECT_TRUE(prompter_.asked.empty());
  // What a running program may have in hand: a save under way.
  writeData(".settings.txt.a1B2c3", "half a save");
  const Snapshot before = snapshot(home_.path());

  EXPECT_EQ(secondStart(), "ends\nalert: Vantrel Log is already running / Another Vantrel Log is using the data folder " +
                               dataFolder().string() + ". Use its window; this one ends without changing anything.");
  EXPECT_EQ(snapshot(home_.path()), before);

  // The first is not disturbed: it still holds the folder, and lets go of it when it ends.
  EXPECT_TRUE(secondStart().starts_with("ends\n"));
  first.reset();
  EXPECT_EQ(secondStart(), "runs");
}

TEST_F(ProgramStartTest, AStartOnAMissingFolderMakesItAndHoldsIt) {
  ASSERT_FALSE(fs::exists(dataFolder()));
  const ProgramStart start(prompter_);
  EXPECT_TRUE(start.mayRun());
  EXPECT_TRUE(fs::is_directory(dataFolder()));
  EXPECT_TRUE(secondStart().starts_with("ends\n"));
}

TEST_F(ProgramStartTest, AStartRemovesOnlyTheTemporaryFilesOfItsOwnSaves) {
  const char* left[] = {".settings.txt.a1B2c3", ".layout.txt.ZZZZZZ", "pulls/.pull-20240501-123456.note.txt.Xy9z0Q",
                        ".session.log.000000"};
  const char* kept[] = {
      "settings.txt",         "pulls/pull-20240501-123456.csv", ".hidden.backup",        // no extension inside
      ".settings.txt.a1B2c",  ".settings.txt.a1B2c3d",          ".settings.txt.a1B-c3",  // not six letters or digits
      "settings.txt.a1B2c3",  "..txt.a1B2c3",                   "pulls/deeper/.x.txt.a1B2c3",  // one folder deep only
  };
  for (const char* name : left) writeData(name, "left");
  for (const char* name : kept) writeData(name, "kept");
  fs::create_directory(dataFolder() / ".folder.txt.a1B2c3");

  const ProgramStart start(prompter_);
  ASSERT_TRUE(start.mayRun());
  for (const char* name : left) EXPECT_FALSE(hasData(name)) << name;
  for (const char* name : kept) EXPECT_EQ(readData(name), "kept") << name;
  EXPECT_TRUE(fs::is_directory(dataFolder() / ".folder.txt.a1B2c3"));
}

}  // namespace
}  // namespace vantrel::test

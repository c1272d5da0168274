// The program's first step: one program per data folder, and no leftovers of saves cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "model/ProgramStart.h"
#include "platform/FileBytes.h"
#include "platform/SaveTemporary.h"
#include "replay/AccessportExport.h"
#include "settings/ParamSet.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/KilledChild.h"
#include "support/SlowSync.h"
#include "support/TempFolder.h"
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

TEST_F(ProgramStartTest, AStartRemovesTheMarkedLeftoversOfSavesAtAnyDepthAndKeepsEveryFileOfThePersons) {
  // Saves cut short, in every folder the program saves into.
  const char* left[] = {
      ".settings.txt.vantrel-save-a1B2c3",
      ".layout.txt.vantrel-save-ZZZZZZ",
      "pulls/.pull-20240501-123456.note.txt.vantrel-save-Xy9z0Q",
      "pulls/for-tuner/.pull-20240501-123456-accessport.csv.vantrel-save-fyBy6A",
      "definitions/profiles/.cal-A2WC522N.json.vantrel-save-000000",
      "listen/deeper/still/.listen-20240501-123456.note.txt.vantrel-save-q1w2e3",
  };
  // The person's own files, among them copies named as saves were before they carried the mark.
  const std::map<std::string, std::string> kept = {
      {"settings.txt", "shift_light=6500\n"},
      {".settings.txt.backup", "shift_light=7000\r\n\xff"},
      {".notes.txt.before", "my own notes\n"},
      {"pulls/.best.csv.keepme", "Time (sec),RPM\n0.0,3000\n"},
      {"pulls/pull-20240501-123456.csv", "Time (sec)\n"},
      {".settings.txt.a1B2c3", "old form"},
      {".layout.txt.ZZZZZZ", "old form"},
      {".session.log.000000", "old form"},
      {"pulls/for-tuner/.pull-x-accessport.csv.fyBy6A", "old form"},
      {"definitions/profiles/.cal.json.Ab12Cd", "old form"},
      {".hidden.backup", ""},
      {".settings.txt.vantrel-save-a1B2c", "five characters"},
      {".settings.txt.vantrel-save-a1B2c3.mine", "more after the mark"},
      {"settings.txt.vantrel-save-a1B2c3", "no leading dot"},
  };
  for (const char* name : left) writeData(name, "half a save");
  for (const auto& [name, bytes] : kept) writeData(name, bytes);
  // Under a name with the mark: a folder, and a link to a file outside the data folder.
  fs::create_directories(dataFolder() / ".folder.txt.vantrel-save-a1B2c3" / "inside");
  const TempFolder outside;
  const fs::path outsideFile = outside.write("elsewhere.txt", "outside");
  fs::create_symlink(outsideFile, dataFolder() / ".elsewhere.txt.vantrel-save-a1B2c3");

  const ProgramStart start(prompter_);
  ASSERT_TRUE(start.mayRun());
  for (const char* name : left) EXPECT_FALSE(hasData(name)) << name;
  for (const auto& [name, bytes] : kept) EXPECT_EQ(readData(name), bytes) << name;
  EXPECT_TRUE(fs::is_directory(dataFolder() / ".folder.txt.vantrel-save-a1B2c3" / "inside"));
  EXPECT_TRUE(fs::is_symlink(dataFolder() / ".elsewhere.txt.vantrel-save-a1B2c3"));
  EXPECT_EQ(outside.read(outsideFile), "outside");
  // The folders the leftovers lay in stay.
  EXPECT_TRUE(fs::is_directory(dataFolder() / "pulls" / "for-tuner"));
  EXPECT_TRUE(fs::is_directory(dataFolder() / "definitions" / "profiles"));
}

TEST_F(ProgramStartTest, AStartRemovesWhatAKilledRecordingAndAKilledSaveLeft) {
  const fs::path pulls = dataFolder() / "pulls";
  const fs::path tunerCopy = pulls / "for-tuner" / "pull-accessport.csv";
  writeData("pulls/for-tuner/pull-accessport.csv", "old copy");
  LoggerEngine::Config config;
  config.simulate = true;
  config.pollHz = 0;
  config.pullFolder = pulls;
  // A recording with its note, and a tuner copy's save under way, when the program is killed.
  KilledChild child([&](const KilledChild::Report& report) {
    const auto engine = LoggerEngine::make(config);
    engine->setSimulatorReplyDelay(0);
    engine->start();
    engine->setRecord(true);
    const SaveTemporary copy(tunerCopy);
    report(1);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  ASSERT_TRUE(child.forked());
  const auto marked = [](const fs::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      count += SaveTemporary::isName(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
  };
  // The note's first write is made and the room of its last write kept.
  ASSERT_TRUE(eventually(
      [&] {
        const std::vector<std::string> names = namesIn(pulls);
        return marked(pulls) == 1 && marked(pulls / "for-tuner") == 1 &&
               std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".note.txt"); });
      },
      20));
  ASSERT_TRUE(child.kill());

  const ProgramStart start(prompter_);
  ASSERT_TRUE(start.mayRun());
  const std::vector<std::string> names = namesIn(pulls);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[0] == "for-tuner") << names[0];
  EXPECT_TRUE(names[1].ends_with(".csv")) << names[1];
  EXPECT_EQ(names[2], fs::path(names[1]).stem().string() + ".note.txt");
  EXPECT_NE(readData("pulls/" + names[2]).find("\r\nended: not yet"), std::string::npos);
  EXPECT_EQ(namesIn(pulls / "for-tuner"), (std::vector<std::string>{"pull-accessport.csv"}));
  EXPECT_EQ(readData("pulls/for-tuner/pull-accessport.csv"), "old copy");
}

// Pulls kept on another disk: the pulls folder is a link. What a killed recording left there goes,
// and the person's files there stay as they were.
TEST_F(ProgramStartTest, AStartRemovesWhatAKilledRecordingLeftInALinkedPullsFolder) {
  const TempFolder otherDisk;
  const std::map<std::string, std::string> kept = {
      {"pull-20240501-123456.csv", "Time (sec)\n0.000\n"},
      {"pull-20240501-123456.note.txt", "note: what pull-20240501-123456.csv cannot say\r\n"},
      {".pull-20240501-123456.note.txt.a1B2c3", "an old form"},
      {"mine/.notes.txt.vantrel-save-a1B2c", "five characters"},
  };
  for (const auto& [name, bytes] : kept) otherDisk.write(name, bytes);
  fs::create_directories(dataFolder());
  fs::create_directory_symlink(otherDisk.path(), dataFolder() / "pulls");
  LoggerEngine::Config config;
  config.simulate = true;
  config.pollHz = 0;
  config.pullFolder = dataFolder() / "pulls";
  KilledChild child([&](const KilledChild::Report& report) {
    const auto engine = LoggerEngine::make(config);
    engine->setSimulatorReplyDelay(0);
    engine->start();
    engine->setRecord(true, [report](const LoggerEngine::RecordResult&) { report(1); });
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  ASSERT_TRUE(child.forked());
  // The note's first write is made beside the room of its last write.
  const auto left = [&] {
    std::vector<std::string> marked;
    for (const std::string& name : namesIn(otherDisk.path())) {
      if (SaveTemporary::isName(name)) marked.push_back(name);
    }
    return marked;
  };
  ASSERT_TRUE(eventually(
      [&] {
        const std::vector<std::string> names = namesIn(otherDisk.path());
        return left().size() == 1 && names.size() == kept.size() + 3;  // the pull, its note and the room
      },
      20));
  ASSERT_TRUE(child.kill());

  const ProgramStart start(prompter_);
  ASSERT_TRUE(start.mayRun());
  EXPECT_TRUE(left().empty());
  EXPECT_EQ(namesIn(otherDisk.path()).size(), kept.size() + 2);  // and the killed pull with its note
  for (const auto& [name, bytes] : kept) EXPECT_EQ(otherDisk.read(name), bytes) << name;
  EXPECT_TRUE(fs::is_symlink(dataFolder() / "pulls"));
}

// settings.txt kept in a folder of dotfiles: a save killed half-way leaves its temporary file beside
// the file the link leads to, and only that one goes.
TEST_F(ProgramStartTest, AStartRemovesWhatAKilledSaveLeftBesideALinkedFilesTarget) {
  const TempFolder dotfiles;
  const fs::path target = dotfiles.write("vantrel-settings.txt", "web_token=0123456789abcdef0123\n");
  const std::map<std::string, std::string> kept = {
      {".other.txt.vantrel-save-a1B2c3", "another file's save"},
      {".settings.txt.vantrel-save-a1B2c3", "named as the link, not as its target"},
      {".vantrel-settings.txt.a1B2c3", "an old form"},
  };
  for (const auto& [name, bytes] : kept) dotfiles.write(name, bytes);
  fs::create_directories(dataFolder());
  fs::create_symlink(target, dataFolder() / "settings.txt");
  KilledChild child([&](const KilledChild::Report& report) {
    // What every save makes first: its temporary file, beside the file the link leads to.
    const SaveTemporary save(dataFolder() / "settings.txt");
    report(save.error() ? -1 : 1);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  ASSERT_TRUE(child.forked());
  const auto marked = [&] {
    std::vector<std::string> names;
    for (const std::string& name : namesIn(dotfiles.path())) {
      if (name.starts_with(".vantrel-settings.txt.vantrel-save-")) names.push_back(name);
    }
    return names;
  };
  ASSERT_TRUE(eventually([&] { return marked().size() == 1; }, 20));
  ASSERT_TRUE(child.kill());

  const ProgramStart start(prompter_);
  ASSERT_TRUE(start.mayRun());
  EXPECT_TRUE(marked().empty());
  for (const auto& [name, bytes] : kept) EXPECT_EQ(dotfiles.read(name), bytes) << name;
  EXPECT_EQ(dotfiles.read(target), "web_token=0123456789abcdef0123\n");
  EXPECT_TRUE(fs::is_symlink(dataFolder() / "settings.txt"));
}

/// How a recording child is killed: at which moment of its pull's life.
enum class Moment { recordAnswered, firstNoteSaving, lastNoteSaving, tunerCopySaving };

/// The line count of the pull, its header left out: the rows it holds.
long rowsOf(const std::string& csv) {
  return static_cast<long>(std::count(csv.begin(), csv.end(), '\n')) - 1;
}

// A kill at each moment of a pull's life, then a start: every pull has a note that says its rows and
// how it ended, a note that was there stays byte for byte, and the person's own CSVs get none.
class KilledRecording : public ProgramStartTest {
 protected:
  KilledRecording() {
    config_.simulate = true;
    config_.pollHz = 0;
    config_.pullFolder = dataFolder() / "pulls";
  }

  /// Records in a child killed at `moment`, once it is reached; the pull the child made.
  fs::path killedAt(Moment moment) {
    const std::vector<std::string> before = namesIn(config_.pullFolder);
    KilledChild child([&](const KilledChild::Report& report) {
      // Held from the start for the first note; the others are held once the note is in place.
      std::optional<SlowSync> hold;
      if (moment == Moment::firstNoteSaving) hold.emplace(SlowSync::Held{".note.txt.vantrel-save-"});
      const auto engine = LoggerEngine::make(config_);
      engine->setSimulatorReplyDelay(0);
      engine->start();
      std::promise<fs::path> started;
      engine->setRecord(true, [&](const LoggerEngine::RecordResult& result) {
        started.set_value(result.file.value_or(fs::path()));
        if (moment == Moment::recordAnswered) report(1);
      });
      const fs::path pull = started.get_future().get();
      if (moment == Moment::recordAnswered) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      if (moment == Moment::firstNoteSaving) {
        if (hold->waitForHeld(20)) report(1);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      while (!fs::exists(PullNote::noteFile(pull))) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (moment == Moment::lastNoteSaving) {
        hold.emplace(SlowSync::Held{".note.txt.vantrel-save-"});
        engine->setRecord(false);
      } else {
        std::promise<void> saved;
        engine->setRecord(false, [&](const LoggerEngine::RecordResult&) { saved.set_value(); });
        saved.get_future().wait();
        hold.emplace(SlowSync::Held{"-accessport.csv.vantrel-save-"});
        std::thread([pull] {
          AccessportExport::export_(pull, std::nullopt, std::nullopt, ParamSet::all(true, {}));
        }).detach();
      }
      if (hold->waitForHeld(20)) report(1);
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    EXPECT_TRUE(child.forked());
    EXPECT_TRUE(child.waitForReport(1, 30)) << "the moment was not reached";
    // What the moment left, for a failure's message.
    std::string left;
    for (const std::string& name : namesIn(config_.pullFolder)) left += name + " ";
    EXPECT_TRUE(child.kill());
    for (const std::string& name : namesIn(config_.pullFolder)) {
      if (name.ends_with(".csv") && std::find(before.begin(), before.end(), name) == before.end()) {
        return config_.pullFolder / name;
      }
    }
    ADD_FAILURE() << "no pull was made: " << left;
    return {};
  }

  LoggerEngine::Config config_;
};

TEST_F(KilledRecording, AfterAKillAtAnyMomentOfAPullsLifeTheStartLeavesEveryPullWithANote) {
  // The person's own CSVs, and a pull with its note from before.
  const std::map<std::string, std::string> theirs = {
      {"pulls/datalog1.csv",
       "Time (sec),Engine Speed (RPM),Boost (psi),\"AP Info:[AP3-SUB-004 v1.7.4.1][SUB-STI-USDM]\"\n0.00,850,-10.2,0\n"},
      {"pulls/best run.csv", "Time (sec),RPM (rpm),SSM2 reply OK\n0.000,850,1\n"},
      {"pulls/pull-20240501-150000.csv", "Time (sec),RPM (RPM),Boost (psi)\n0.00,800,-10.1\n"},
      {"pulls/pull-20240501-123456.csv", "Time (sec),Engine Speed (rpm),SSM2 reply OK\n0.000,850,1\n"},
      {"pulls/pull-20240501-123456.note.txt", "note: what pull-20240501-123456.csv cannot say about itself.\r\n"},
  };
  for (const auto& [name, bytes] : theirs) writeData(name, bytes);

  std::map<Moment, fs::path> pulls;
  std::map<Moment, std::string> notesBefore;
  for (const Moment moment :
       {Moment::recordAnswered, Moment::firstNoteSaving, Moment::lastNoteSaving, Moment::tunerCopySaving}) {
    const fs::path pull = killedAt(moment);
    ASSERT_FALSE(pull.empty());
    pulls[moment] = pull;
    notesBefore[moment] = PullNote::read(pull).value_or("(none)");
  }
  EXPECT_EQ(notesBefore[Moment::firstNoteSaving], "(none)") << "the first note's save was held";

  const ProgramStart start(prompter_);
  ASSERT_TRUE(start.mayRun());

  for (const auto& [name, bytes] : theirs) EXPECT_EQ(readData(name), bytes) << name;
  for (const std::string& name : namesIn(dataFolder() / "pulls")) {
    EXPECT_FALSE(SaveTemporary::isName(name)) << name;
    EXPECT_TRUE(name != "datalog1.note.txt" && name != "best run.note.txt" && name != "pull-20240501-150000.note.txt")
        << name;
  }
  for (const auto& [moment, pull] : pulls) {
    const std::string note = PullNote::read(pull).value_or("(none)");
    const long rows = rowsOf(home_.folder().read(pull));
    SCOPED_TRACE(pull.filename().string() + ":\n" + note);
    EXPECT_TRUE(note.starts_with("note: what " + pull.filename().string() + " cannot say about itself. "));
    if (notesBefore[moment] != "(none)") {
      EXPECT_EQ(note, notesBefore[moment]) << "a note that was there stays";
    } else {
      EXPECT_NE(note.find("\r\nended: not known - the program ended before it wrote the pull's note"), std::string::npos);
      EXPECT_NE(note.find("\r\nrows: " + std::to_string(rows) + "\r\n"), std::string::npos);
    }
    // However the note came, it says how the pull ended.
    const bool finished = note.find("\r\nrows: " + std::to_string(rows) + "\r\n") != std::string::npos;
    const bool saysTheProgramEnded = note.find("the program ended") != std::string::npos;
    EXPECT_TRUE(finished || saysTheProgramEnded);
  }
  // The tuner copy's save was cut short: its leftover is gone, and the pull's own note was finished.
  EXPECT_TRUE(namesIn(dataFolder() / "pulls" / "for-tuner").empty());
  EXPECT_NE(PullNote::read(pulls[Moment::tunerCopySaving]).value_or("").find("\r\nsummary: "), std::string::npos);
  // The last note's save was cut short: the first write stays, whose end lines say so.
  EXPECT_NE(PullNote::read(pulls[Moment::lastNoteSaving]).value_or("").find("\r\nended: not yet"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::test

// Recording a simulated session, and the requests other threads make of a running engine: record
// requests, jobs on the cable, VERIFY, the raw CAN tap, snapshots and the min/max reset.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/EngineRequests.h"
#include "engine/EngineWatch.h"
#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "engine/SimulatedSession.h"
#include "link/OpenPort.h"
#include "meters/AFRSource.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "replay/PullFile.h"
#include "sim/SimEngine.h"
#include "sim/SimGPS.h"
#include "support/KilledChild.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedTmpfs.h"
#include "support/SlowSync.h"
#include "support/UnsyncableDescriptor.h"
#include "support/TextLines.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Phase = LoggerEngine::Phase;
using Result = LoggerEngine::RecordResult;
using test::HeldCycle;
using test::RecordAnswers;
using test::recorded;
using test::rowsWritten;

const std::string notConnected = "not connected to the car";

/// The CSV files in `folder`, in name order; none when the folder is missing.
std::vector<fs::path> pullsIn(const fs::path& folder) {
  std::vector<fs::path> pulls;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".csv") pulls.push_back(entry.path());
  }
  std::sort(pulls.begin(), pulls.end());
  return pulls;
}

/// Every file in `folder`, in name order.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

/// Every file in `folder` with its size, for a failure's message.
std::string sizesIn(const fs::path& folder) {
  std::string text;
  std::error_code error;
  for (const fs::path& file : filesIn(folder)) {
    text += file.filename().string() + " (" + std::to_string(fs::file_size(file, error)) + " bytes) ";
  }
  return text.empty() ? "nothing" : text;
}

/// The number of comma-separated fields of a CSV line.
std::size_t fieldCount(std::string_view line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1; }

class Recording : public test::SimulatedSession {
 protected:
  Recording() { config.pollHz = 0; }  // cycles back to back: a hundred rows come quickly

  /// The outcomes of two record requests that meet in one cycle.
  static std::vector<Result> inOneCycle(LoggerEngine& engine, bool first, bool second) {
    RecordAnswers answers;
    {
      HeldCycle hold(engine);
      EXPECT_TRUE(hold.held());
      engine.setRecord(first, answers.completion());
      engine.setRecord(second, answers.completion());
    }
    return answers.wait(2);
  }

  /// A live engine.
  std::shared_ptr<LoggerEngine> live() {
    auto engine = started(watch);
    EXPECT_TRUE(watch.reached(Phase::live()));
    return engine;
  }
};

TEST_F(Recording, RecordsAPullAndItsNote) {
  const auto engine = live();
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(start.ok());
  ASSERT_TRUE(start.file);
  const fs::path file = *start.file;
  EXPECT_EQ(file.parent_path(), home.path() / "Documents" / "Vantrel Log" / "pulls");
  EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(sim-\d{8}-\d{6}\.csv)")));
  EXPECT_TRUE(engine->isRecording());
  const LoggerEngine::Status recording = engine->status();
  EXPECT_EQ(recording.recording, file);
  EXPECT_TRUE(recording.recordStarted);
  EXPECT_EQ(recording.recordFault, std::nullopt);
  EXPECT_EQ(recording.lastSaved, std::nullopt);

  ASSERT_TRUE(rowsWritten(*engine, 100));
  const Result stop = recorded(*engine, false);
  ASSERT_TRUE(stop.ok());
  EXPECT_EQ(stop.file, file);
  EXPECT_FALSE(engine->isRecording());

  const std::vector<std::string> lines = test::lines(readFileBytes(file).value_or(""));
  ASSERT_GT(lines.size(), 100u);
  const LoggerEngine::Status saved = engine->status();
  EXPECT_EQ(saved.recording, std::nullopt);
  EXPECT_EQ(saved.recordStarted, std::nullopt);
  EXPECT_EQ(saved.lastSaved, file);
  EXPECT_EQ(saved.rows, static_cast<long>(lines.size()) - 1);
  EXPECT_EQ(saved.recordFault, std::nullopt);
  EXPECT_TRUE(lines.front().starts_with("Time (sec),"));
  // Rows in time order. The simulator answers at once, so two rows can fall in the same millisecond
  // and show the same time.
  double before = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(fieldCount(lines[i]), fieldCount(lines.front())) << i << ": " << lines[i];
    const double time = std::stod(lines[i].substr(0, lines[i].find(',')));
    ASSERT_GE(time, before) << i << ": " << lines[i - 1] << " then " << lines[i];
    before = time;
  }
  // No GPS source and no column choice: no GPS column.
  EXPECT_EQ(lines.front().find("GPS"), std::string::npos);

  const std::string note = PullNote::read(file).value_or("");
  EXPECT_NE(note.find("\r\nrows: " + std::to_string(saved.rows) + "\r\n"), std::string::npos) << note;
  EXPECT_NE(note.find("\r\nended: "), std::string::npos);
  EXPECT_EQ(note.find("ended: not yet"), std::string::npos);
  EXPECT_EQ(note.find("stopped by itself"), std::string::npos);
  EXPECT_TRUE(watch.published([&](const auto& status) { return status.recording == file && status.rows > 0; }));
}

TEST_F(Recording, WithAGPSSourceThePullHasItsColumnsAndTheNoteNamesTheMeters) {
  auto gps = std::make_shared<SimGPS>(std::make_shared<SimEngine>());
  const auto engine = started(watch, gps);
  ASSERT_TRUE(watch.reached(Phase::live()));
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(start.file);
  ASSERT_TRUE(rowsWritten(*engine, 3));
  ASSERT_TRUE(recorded(*engine, false).file);
  const std::string header = test::lines(readFileBytes(*start.file).value_or("")).at(0);
  EXPECT_NE(header.find(",GPS Latitude (deg),"), std::string::npos) << header;

  const std::vector<std::string> note = test::lines(PullNote::read(*start.file).value_or(""));
  const auto has = [&](const std::string& line) { return std::find(note.begin(), note.end(), line) != note.end(); };
  EXPECT_TRUE(has("wideband: " + engine->wideband()->description()));
  // The GPS meter's status line as it was when the note was written.
  EXPECT_TRUE(std::any_of(note.begin(), note.end(), [](const std::string& line) {
    return line.starts_with("gps: ") && line != "gps: none attached";
  }));
  EXPECT_TRUE(has("oil gauge: none attached"));  // no own cable, and the simulated LM-1 sends no aux words
}

TEST_F(Recording, TwoStartsBeforeOneCycleOpenOnePull) {
  const auto engine = live();
  const std::vector<Result> results = inOneCycle(*engine, true, true);
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(results[0].file);
  EXPECT_EQ(results[1].file, results[0].file);

  // A start while recording gives the open pull.
  ASSERT_TRUE(rowsWritten(*engine, 1));
  EXPECT_EQ(recorded(*engine, true).file, results[0].file);
  EXPECT_EQ(recorded(*engine, false).file, results[0].file);
  EXPECT_EQ(pullsIn(config.pullFolder), (std::vector<fs::path>{*results[0].file}));
}

TEST_F(Recording, AStartAndAStopBeforeOneCycleOnlyStop) {
  const auto engine = live();
  const std::vector<Result> results = inOneCycle(*engine, true, false);
  ASSERT_EQ(results.size(), 2u);
  for (const Result& result : results) {
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.file, std::nullopt);
  }
  EXPECT_FALSE(engine->isRecording());
  EXPECT_EQ(recorded(*engine, false).file, std::nullopt);  // a stop while idle changes nothing
  EXPECT_TRUE(pullsIn(config.pullFolder).empty());
  EXPECT_EQ(engine->status().lastSaved, std::nullopt);
}

TEST_F(Recording, AStartClearsTheExtremes) {
  const auto engine = live();
  ASSERT_TRUE(test::eventually([&] { return !engine->snapshot().extremes.max.empty(); }));
  std::optional<Extremes> atStart;
  std::mutex lock;
  engine->setRecord(true, [&](const Result&) {
    // Called once the pull's first row is in its file: the extremes hold that row alone.
    std::lock_guard guard(lock);
    atStart = engine->snapshot().extremes;
  });
  ASSERT_TRUE(test::eventually([&] {
    std::lock_guard guard(lock);
    return atStart.has_value();
  }));
  std::lock_guard guard(lock);
  ASSERT_FALSE(atStart->max.empty());
  EXPECT_EQ(atStart->min, atStart->max);
}

TEST_F(Recording, AWriteFailureEndsThePullButNotTheSession) {
  const auto engine = live();
  fs::path file;
  {
    // Above the room kept for the note, which is a file too.
    test::ScopedFileSizeLimit limit(60000);
    const Result start = recorded(*engine, true);
    ASSERT_TRUE(start.file);
    file = *start.file;
    ASSERT_TRUE(test::eventually([&] { return engine->status().recordFault.has_value(); }, 20));
  }
  ASSERT_TRUE(engine->waitForPull(20));
  const LoggerEngine::Status status = engine->status();
  EXPECT_EQ(status.recordFault, "writing " + file.filename().string() + " failed: File too large");
  // The trace tells the fault once, as the footer words it.
  const std::string faultLine = "NOT RECORDING - writing " + file.filename().string() + " failed: File too large";
  EXPECT_TRUE(test::eventually([&] {
    const std::vector<std::string> lines = watch.traced();
    return std::find(lines.begin(), lines.end(), faultLine) != lines.end();
  }));
  const std::vector<std::string> traced = watch.traced();
  EXPECT_EQ(std::count(traced.begin(), traced.end(), faultLine), 1);
  EXPECT_EQ(status.lastSaved, file);
  EXPECT_EQ(status.recording, std::nullopt);
  EXPECT_EQ(status.recordStarted, std::nullopt);
  EXPECT_FALSE(engine->isRecording());
  const std::vector<std::string> lines = test::lines(readFileBytes(file).value_or(""));
  EXPECT_EQ(status.rows, static_cast<long>(lines.size()) - 1);
  EXPECT_GT(status.rows, 0);

  // The session goes on polling.
  EXPECT_EQ(status.phase, Phase::live());
  const std::size_t samples = watch.sampleCount();
  EXPECT_TRUE(test::eventually([&] { return watch.sampleCount() > samples + 10; }));

  const std::string note = PullNote::read(file).value_or("");
  EXPECT_NE(note.find(" - stopped by itself: writing failed: File too large\r\nrows: " + std::to_string(status.rows) +
                      "\r\n"),
            std::string::npos)
      << note;

  // A stop now finds nothing open and keeps the fault and the failed pull as the last saved one.
  EXPECT_EQ(recorded(*engine, false).file, std::nullopt);
  EXPECT_EQ(engine->status().recordFault, status.recordFault);
  EXPECT_EQ(engine->status().lastSaved, file);
}

TEST_F(Recording, AFailedSyncToTheDiskEndsThePullAsAFailedWrite) {
  config.pollHz = 20;  // the rows written after the swap must fit in the pipe that takes them
  const auto engine = live();
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(start.file);
  const fs::path file = *start.file;
  ASSERT_TRUE(rowsWritten(*engine, 10));
  {
    // The pull is synced at most 2 s after this, on a thread of its own; the next row finds out.
    test::UnsyncableDescriptor failingDisk(file);
    ASSERT_TRUE(test::eventually([&] { return engine->status().recordFault.has_value(); }, 20));
    ASSERT_TRUE(test::eventually([&] { return !engine->isRecording(); }));
    ASSERT_TRUE(engine->waitForPull(20));
  }
  const LoggerEngine::Status status = engine->status();
  EXPECT_EQ(status.recordFault, "writing " + file.filename().string() + " failed: Invalid argument");
  EXPECT_EQ(status.lastSaved, file);
  EXPECT_EQ(status.phase, Phase::live());
  const std::string note = PullNote::read(file).value_or("");
  EXPECT_NE(note.find(" - stopped by itself: writing failed: Invalid argument\r\n"), std::string::npos) << note;
}

TEST_F(Recording, APullThatCannotBeStartedFailsTheRequest) {
  const fs::path blocker = home.path() / "blocker";
  std::ofstream(blocker) << "a file where the pulls folder would go";
  config.pullFolder = blocker / "pulls";
  const auto engine = live();
  const Result start = recorded(*engine, true);
  ASSERT_FALSE(start.ok());
  const std::string fault = "cannot start the log: the folder " + config.pullFolder.string() +
                            " could not be made: Not a directory";
  EXPECT_EQ(std::string(start.error->what()), fault);
  EXPECT_EQ(engine->status().recordFault, fault);
  EXPECT_EQ(engine->status().recording, std::nullopt);
  EXPECT_FALSE(engine->isRecording());
  // Each refused start is a line of the trace, also when the cause is the same.
  ASSERT_FALSE(recorded(*engine, true).ok());
  EXPECT_TRUE(test::eventually([&] {
    const std::vector<std::string> traced = watch.traced();
    return std::count(traced.begin(), traced.end(), "NOT RECORDING - " + fault) == 2;
  }));
}

// The pulls folder is a link to a stick that is unplugged: the start is refused with that cause, and
// no folder is made in the link's place or where it leads.
TEST_F(Recording, APullsFolderLinkedToNothingRefusesTheStartWithWhereItLeads) {
  const fs::path stick = home.path() / "media" / "stick";
  fs::create_directory_symlink(stick / "pulls", home.path() / "pulls");
  config.pullFolder = home.path() / "pulls";
  const auto engine = live();
  const Result start = recorded(*engine, true);
  ASSERT_FALSE(start.ok());
  const std::string fault = "cannot start the log: pulls leads to " + (stick / "pulls").string() + ", which is not there";
  EXPECT_EQ(std::string(start.error->what()), fault);
  EXPECT_EQ(engine->status().recordFault, fault);
  EXPECT_FALSE(engine->isRecording());
  EXPECT_FALSE(fs::exists(home.path() / "media"));
  EXPECT_TRUE(fs::is_symlink(home.path() / "pulls"));
}

// A start that cannot keep its note's room, or make its file, failed, as one whose folder cannot
// be made: no file is left, and the last saved pull stays the last saved. A file-size limit refuses
// the room before the pull's file is tried.
TEST_F(Recording, AStartWhoseFilesCannotBeMadeFailsAndLeavesNoFile) {
  const auto engine = live();
  ASSERT_TRUE(recorded(*engine, true).file);
  ASSERT_TRUE(rowsWritten(*engine, 3));
  const Result saved = recorded(*engine, false);
  ASSERT_TRUE(saved.file);
  const long savedRows = engine->status().rows;
  const std::size_t headerBytes = test::lines(readFileBytes(*saved.file).value_or("")).front().size() + 1;

  const struct {
    rlim_t limit;
    const char* what;
  } cases[] = {
      {0, "no byte"},
      {headerBytes + 1, "the header and one byte of the first row, far less than the note's room"},
  };
  for (const auto& c : cases) {
    Result start;
    {
      test::ScopedFileSizeLimit limit(c.limit);
      start = recorded(*engine, true);
    }
    ASSERT_FALSE(start.ok()) << c.what;
    const std::string fault = "cannot start the log: File too large";
    EXPECT_EQ(std::string(start.error->what()), fault) << c.what;
    const LoggerEngine::Status status = engine->status();
    EXPECT_EQ(status.recordFault, fault) << c.what;
    EXPECT_EQ(status.recording, std::nullopt) << c.what;
    EXPECT_EQ(status.recordStarted, std::nullopt) << c.what;
    EXPECT_EQ(status.lastSaved, saved.file) << c.what;
    EXPECT_EQ(status.rows, savedRows) << c.what;
    EXPECT_FALSE(engine->isRecording()) << c.what;
    EXPECT_EQ(filesIn(config.pullFolder), (std::vector<fs::path>{*saved.file, PullNote::noteFile(*saved.file)}))
        << c.what;
  }
  EXPECT_TRUE(test::eventually([&] {
    const std::vector<std::string> traced = watch.traced();
    return std::count(traced.begin(), traced.end(), "NOT RECORDING - cannot start the log: File too large") ==
           static_cast<long>(std::size(cases));
  }));

  // With room again the next start records.
  const Result again = recorded(*engine, true);
  ASSERT_TRUE(again.file);
  EXPECT_TRUE(fs::exists(*again.file));
  EXPECT_EQ(engine->status().recordFault, std::nullopt);
}

/// What a RECORD on a nearly full disk may come to, both ending with nothing of the program's
/// left but a pull and its finished note.
enum class Outcome { refused, recorded, either };

class RecordingOnAFullDisk : public Recording {
 protected:
  /// Checks what a RECORD on the disk of `folder` came to; none when a pull never ended.
  std::optional<Outcome> recordOn(LoggerEngine& engine, const fs::path& folder) {
    const std::vector<fs::path> before = filesIn(folder);
    const Result start = recorded(engine, true);
    if (!start.ok()) {
      // Refused with the system's reason, and nothing left: no pull, no note, no room.
      const std::string fault = "cannot start the log: No space left on device";
      EXPECT_EQ(std::string(start.error->what()), fault);
      EXPECT_EQ(engine.status().recordFault, fault);
      EXPECT_EQ(engine.status().recording, std::nullopt);
      EXPECT_EQ(filesIn(folder), before);
      return Outcome::refused;
    }
    // The pull runs till the disk is full, and its note is finished all the same.
    EXPECT_TRUE(start.file);
    const auto ended = [&] {
      const LoggerEngine::Status status = engine.status();
      return !status.recording && status.recordFault && engine.waitForPull(0);
    };
    if (!start.file || !test::eventually(ended, 60)) return std::nullopt;
    const fs::path file = *start.file;
    const LoggerEngine::Status status = engine.status();
    EXPECT_EQ(status.recordFault, "writing " + file.filename().string() + " failed: No space left on device");
    const std::vector<std::string> rows = test::lines(readFileBytes(file).value_or(""));
    EXPECT_GT(rows.size(), 1u);
    EXPECT_EQ(status.rows, static_cast<long>(rows.size()) - 1);
    const std::string note = PullNote::read(file).value_or("");
    EXPECT_EQ(note.find("not yet"), std::string::npos) << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\r\nended: [0-9: -]{19} - stopped by itself: writing failed: "
                                                   "No space left on device\r\nrows: " +
                                                   std::to_string(status.rows) + "\r\n")))
        << note;
    EXPECT_NE(note.find("\r\nsummary: "), std::string::npos) << note;
    std::vector<fs::path> after = before;
    after.push_back(file);
    after.push_back(PullNote::noteFile(file));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(filesIn(folder), after);
    return Outcome::recorded;
  }
};

// The note's room is kept before the first row: a RECORD either gets it and the pull's note is
// finished when the disk fills, or is refused with the reason, leaving nothing.
TEST_F(RecordingOnAFullDisk, ARecordIsRefusedOrItsNoteIsFinishedWhateverRoomIsLeft) {
  const test::ScopedTmpfs disk(300 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  config.pullFolder = disk.path();
  const auto engine = live();
  struct Case {
    std::optional<std::uintmax_t> free;  ///< none: the whole disk
    Outcome outcome;
  };
  // Every page from none to far more than the note's room, so the start that keeps the room but
  // finds no page for the pull is among them.
  std::vector<Case> cases = {{0, Outcome::refused}};
  for (std::uintmax_t kilobytes = 4; kilobytes <= 40; kilobytes += 4) cases.push_back({kilobytes * 1024, Outcome::either});
  cases.push_back({std::nullopt, Outcome::recorded});
  bool recordedWithLess = false;
  for (const Case& c : cases) {
    const std::string free = c.free ? std::to_string(*c.free / 1024) + " KB free" : "the whole disk free";
    for (const auto& entry : fs::directory_iterator(disk.path())) fs::remove(entry.path());
    ASSERT_TRUE(!c.free || disk.leaveFree(*c.free)) << free;
    const std::optional<Outcome> outcome = recordOn(*engine, disk.path());
    ASSERT_TRUE(outcome) << free;
    if (c.outcome != Outcome::either) {
      EXPECT_EQ(*outcome, c.outcome) << free;
    }
    // Once a pull fits, a pull fits with more room too.
    if (*outcome == Outcome::refused) {
      EXPECT_FALSE(recordedWithLess) << free;
    }
    recordedWithLess = recordedWithLess || *outcome == Outcome::recorded;
  }

  // Right after the disk-full stop, the note's room given back is all there is.
  ASSERT_TRUE(recordOn(*engine, disk.path())) << "right after the disk filled";
}

TEST_F(Recording, APullStoppedByAFullDiskHasAFinishedNote) {
  // A real disk that fills when the tests run as root; else the file-size limit stops the pull.
  const test::ScopedTmpfs disk(300 * 1024);
  std::optional<test::ScopedFileSizeLimit> limit;
  std::string cause = "No space left on device";
  if (disk.mounted()) {
    config.pullFolder = disk.path();
  } else {
    cause = "File too large";
  }
  const auto engine = live();
  if (!disk.mounted()) limit.emplace(60000);
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(start.file);
  const fs::path file = *start.file;
  ASSERT_TRUE(test::eventually([&] { return engine->status().recordFault.has_value(); }, 60));
  ASSERT_TRUE(engine->waitForPull(20));
  limit.reset();

  const LoggerEngine::Status status = engine->status();
  EXPECT_EQ(status.recordFault, "writing " + file.filename().string() + " failed: " + cause);
  EXPECT_EQ(status.noteFault, std::nullopt);
  const std::vector<std::string> rows = test::lines(readFileBytes(file).value_or(""));
  ASSERT_GT(rows.size(), 1u);
  EXPECT_EQ(status.rows, static_cast<long>(rows.size()) - 1);

  const std::string note = PullNote::read(file).value_or("");
  EXPECT_EQ(note.find("ended: not yet"), std::string::npos) << note;
  EXPECT_TRUE(std::regex_search(note, std::regex("\r\nended: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} - stopped by itself: "
                                                 "writing failed: " + cause + "\r\nrows: " +
                                                 std::to_string(status.rows) + "\r\n")))
      << note;
  EXPECT_NE(note.find("\r\nsummary: "), std::string::npos) << note;
  // The room kept for the note went into it: only the pull and its note are left.
  EXPECT_EQ(filesIn(file.parent_path()), (std::vector<fs::path>{file, PullNote::noteFile(file)}));
}

TEST_F(Recording, ANoteThatCannotBeFinishedIsNamedInTheStatusTillTheNextRecording) {
  const auto engine = live();
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(start.file);
  const fs::path note = PullNote::noteFile(*start.file);
  // The first write is made and the room of the last one kept; then a folder takes the note's name.
  ASSERT_TRUE(test::eventually([&] { return filesIn(note.parent_path()).size() == 3; }, 20));
  fs::remove(note);
  fs::create_directory(note);
  ASSERT_TRUE(recorded(*engine, false).file);
  const std::string fault = "pull note " + note.filename().string() + " could not be written: Is a directory";
  EXPECT_EQ(engine->status().noteFault, fault);
  EXPECT_EQ(engine->status().recordFault, std::nullopt);
  EXPECT_EQ(filesIn(note.parent_path()), (std::vector<fs::path>{*start.file, note}));
  EXPECT_TRUE(test::eventually([&] {
    const std::vector<std::string> lines = watch.traced();
    return std::find(lines.begin(), lines.end(), fault) != lines.end();
  }));

  ASSERT_TRUE(recorded(*engine, true).file);
  EXPECT_EQ(engine->status().noteFault, std::nullopt);
}

TEST_F(Recording, TheSessionsEndSavesThePull) {
  const auto engine = live();
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(rowsWritten(*engine, 5));
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  const LoggerEngine::Status status = engine->status();
  EXPECT_EQ(status.lastSaved, start.file);
  EXPECT_EQ(status.recording, std::nullopt);
  EXPECT_EQ(status.rows, static_cast<long>(test::lines(readFileBytes(*start.file).value_or("")).size()) - 1);
  EXPECT_NE(PullNote::read(*start.file).value_or("").find("\r\nrows: " + std::to_string(status.rows) + "\r\n"),
            std::string::npos);
}

TEST_F(Recording, WaitingForThePullAfterAStopLastsUntilItsNoteIsFinished) {
  const auto engine = live();
  EXPECT_TRUE(engine->waitForPull(0));  // none open
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(rowsWritten(*engine, 5));
  EXPECT_FALSE(engine->waitForPull(0));
  {
    // The pull's file and its note each take a sync of a second to close.
    const test::SlowSync slowDisk(1);
    engine->stop();
    EXPECT_FALSE(engine->waitForPull(0.5));
    EXPECT_TRUE(engine->waitForPull(30));
  }
  EXPECT_EQ(engine->status().lastSaved, start.file);
  const std::string note = PullNote::read(*start.file).value_or("");
  EXPECT_NE(note.find("\r\nended: "), std::string::npos) << note;
  EXPECT_EQ(note.find("ended: not yet"), std::string::npos) << note;
  EXPECT_TRUE(engine->wait(10));
}

// A slow stick or card: every sync takes a second. The logger thread writes each row and goes on;
// the pull's syncs, its closing and its note's saves wait for the disk on threads of their own.
TEST_F(Recording, ASlowDiskNeverHoldsUpTheLoggerThread) {
  const auto engine = live();
  const test::SlowSync slowDisk(1);
  const Result start = recorded(*engine, true);
  ASSERT_TRUE(start.ok());
  ASSERT_TRUE(start.file);  // answered with its file, its first sync still under way
  ASSERT_TRUE(rowsWritten(*engine, 60));
  const Result stop = recorded(*engine, false);
  ASSERT_TRUE(stop.ok());
  EXPECT_EQ(stop.file, start.file);

  const std::vector<std::string> threads = slowDisk.threads();
  std::string named;
  for (const std::string& thread : threads) named += thread + "; ";
  EXPECT_EQ(std::count(threads.begin(), threads.end(), "logger"), 0) << named;
  EXPECT_GE(std::count(threads.begin(), threads.end(), "pull sync"), 2) << named;  // the first row's
  EXPECT_GE(std::count(threads.begin(), threads.end(), "pull closing"), 1) << named;  // the last one
  const LoggerEngine::Status saved = engine->status();
  EXPECT_EQ(saved.lastSaved, start.file);
  EXPECT_EQ(saved.recordFault, std::nullopt);
  EXPECT_EQ(saved.noteFault, std::nullopt);
  const std::vector<std::string> lines = test::lines(readFileBytes(*start.file).value_or(""));
  EXPECT_EQ(saved.rows, static_cast<long>(lines.size()) - 1);
  const std::string note = PullNote::read(*start.file).value_or("");
  EXPECT_NE(note.find("\r\nrows: " + std::to_string(saved.rows) + "\r\n"), std::string::npos) << note;
}

TEST_F(Recording, AutoRecordDoesNotStartInASimulatedSession) {
  config.autoRecord = true;
  const auto engine = live();
  ASSERT_TRUE(watch.sampleWhere([](const Sample& sample) { return sample.time > 0.1; }));
  EXPECT_FALSE(engine->isRecording());
  EXPECT_EQ(engine->status().recording, std::nullopt);
}

TEST_F(Recording, AKilledProcessLeavesAPullThatReplays) {
  config.pollHz = 0;
  const LoggerEngine::Config childConfig = config;
  test::KilledChild child([&](const test::KilledChild::Report& report) {
    const auto engine = LoggerEngine::make(childConfig);
    engine->setSimulatorReplyDelay(0);
    long rows = 0;
    LoggerEngine* const self = engine.get();
    // Told after each cycle's row went to the file.
    engine->setOnSample([&rows, self, report](const Sample&) {
      if (self->isRecording()) report(++rows);
    });
    engine->start();
    engine->setRecord(true);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  ASSERT_TRUE(child.forked());
  // The note's first write comes on its own queue, whenever that runs: it is waited for too.
  ASSERT_TRUE(test::eventually(
      [&] {
        const std::vector<fs::path> pulls = pullsIn(config.pullFolder);
        std::error_code error;
        return pulls.size() == 1 && fs::file_size(pulls.front(), error) > 50'000 && !error &&
               PullNote::read(pulls.front()).has_value();
      },
      20))
      << "the pulls folder holds " << sizesIn(config.pullFolder);
  ASSERT_TRUE(child.kill());
  const long appended = child.lastReport();

  const fs::path file = pullsIn(config.pullFolder).front();
  const std::string text = readFileBytes(file).value_or("");
  const std::size_t whole = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_GE(static_cast<long>(whole) - 1, appended);  // every row reported reached the file
  EXPECT_LT(text.size() - (text.rfind('\n') + 1), 2000u);  // at most the row being written is lost

  const std::optional<PullFile> pull = PullFile::load(file);
  ASSERT_TRUE(pull);
  EXPECT_GE(pull->time.size(), whole - 2);  // a cut last row may still read as a row
  EXPECT_GE(static_cast<long>(pull->time.size()), appended);
  EXPECT_TRUE(std::is_sorted(pull->time.begin(), pull->time.end()));
  // The note's first write says the recording never ended.
  EXPECT_NE(PullNote::read(file).value_or("").find("ended: not yet"), std::string::npos);
}

// Requests

class Requests : public test::SimulatedSession {};

TEST_F(Requests, AnEngineThatIsNotRunningAnswersAtOnce) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "ended" : "never started");
    auto engine = LoggerEngine::make(config);
    if (ended) {
      engine->start();
      engine->stop();
      ASSERT_TRUE(engine->wait(10));
    }
    // Each answer comes on this thread before the call returns.
    std::vector<std::string> answers;
    engine->setRecord(true, [&](const Result& result) { answers.push_back(result.error ? result.error->what() : "ok"); });
    engine->requestVerify([&](const LoggerEngine::VerifyResult& result) {
      answers.push_back(result.error ? result.error->what() : "ok");
    });
    engine->submit([&](OpenPort* cable) { answers.push_back(cable ? "cable" : "no cable"); });
    EXPECT_EQ(answers, (std::vector<std::string>{notConnected, notConnected, "no cable"}));

    try {
      engine->openTap([](const CANFrame&) {});
      ADD_FAILURE() << "the tap opened";
    } catch (const LoggerEngine::NotConnected& error) {
      EXPECT_EQ(std::string(error.what()), notConnected);
    }
    engine->closeTap();
    EXPECT_FALSE(engine->canOpen());
    EXPECT_FALSE(engine->isRecording());
    const LoggerEngine::Snapshot snapshot = engine->snapshot();
    EXPECT_EQ(snapshot.latest, std::nullopt);
    EXPECT_EQ(snapshot.extremes, Extremes());
  }
}

TEST_F(Requests, JobsRunInOrderOnTheCableWithItsTrace) {
  std::vector<std::string> traced;
  std::mutex lock;
  auto engine = LoggerEngine::make(config);
  engine->setSimulatorReplyDelay(0);
  watch.attach(*engine);
  engine->setOnTrace([&](const std::string& line) {
    std::lock_guard guard(lock);
    traced.push_back(line);
  });
  engine->start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  {
    std::lock_guard guard(lock);
    traced.clear();
  }

  test::Answers<std::string> order;
  engine->submit([done = order.completion()](OpenPort* cable) {
    cable->batteryVolts();  // a command, whose lines the trace shows
    done("first");
  });
  engine->submit([done = order.completion()](OpenPort*) { done("second"); });
  EXPECT_EQ(order.wait(2), (std::vector<std::string>{"first", "second"}));
  {
    std::lock_guard guard(lock);
    EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
      return line.find("atr 16") != std::string::npos;
    }));
  }
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
}

TEST_F(Requests, AJobQueuedAsTheSessionEndsHearsNotConnected) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  test::Answers<bool> job;
  RecordAnswers record;
  test::VerifyAnswers verify;
  {
    HeldCycle hold(*engine);
    ASSERT_TRUE(hold.held());
    engine->submit([done = job.completion()](OpenPort* cable) { done(cable != nullptr); });
    engine->setRecord(true, record.completion());
    engine->requestVerify(verify.completion());
    engine->stop();
  }
  ASSERT_TRUE(engine->wait(10));
  EXPECT_EQ(job.wait(), std::vector<bool>{false});
  ASSERT_EQ(record.wait().size(), 1u);
  EXPECT_EQ(std::string(record.wait().front().error.value_or(Error("none")).what()), notConnected);
  ASSERT_EQ(verify.wait().size(), 1u);
  EXPECT_EQ(std::string(verify.wait().front().error.value_or(Error("none")).what()), notConnected);
}

TEST_F(Requests, VerifyRunsAndALaterRequestReplacesAnEarlierOne) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  test::VerifyAnswers first;
  test::VerifyAnswers second;
  {
    HeldCycle hold(*engine);
    ASSERT_TRUE(hold.held());
    engine->requestVerify(first.completion());
    engine->requestVerify(second.completion());
  }
  const std::vector<LoggerEngine::VerifyResult> results = second.wait();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results.front().ok()) << results.front().error->what();
  EXPECT_EQ(results.front().rows.size(), 7u);
  EXPECT_TRUE(Verify::allAgree(results.front().rows));
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  EXPECT_EQ(first.size(), 0u);
}

TEST_F(Requests, SnapshotsAndTheMinMaxReset) {
  const auto engine = LoggerEngine::make(config);
  EXPECT_EQ(engine->snapshot().latest, std::nullopt);
  EXPECT_EQ(engine->snapshot().extremes, Extremes());

  const auto running = started(watch);
  ASSERT_TRUE(watch.sampleWhere([](const Sample& sample) { return sample.values.contains("rpm"); }));
  const LoggerEngine::Snapshot snapshot = running->snapshot();
  ASSERT_TRUE(snapshot.latest);
  EXPECT_TRUE(snapshot.latest->values.contains("rpm"));
  EXPECT_TRUE(snapshot.extremes.max.contains("rpm"));
  {
    HeldCycle hold(*running);
    ASSERT_TRUE(hold.held());
    running->resetExtremes();
    EXPECT_EQ(running->snapshot().extremes, Extremes());
    EXPECT_TRUE(running->snapshot().latest);  // the latest sample stays
  }
  running->stop();
  ASSERT_TRUE(running->wait(10));
  EXPECT_EQ(running->snapshot().latest, std::nullopt);  // the session's end clears it
}

TEST_F(Requests, TheTapOpensWithinTwoCyclesAndCloses) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  ASSERT_TRUE(watch.sampleWhere([](const Sample&) { return true; }));
  const std::size_t before = watch.sampleCount();
  test::Answers<std::optional<std::string>> opened;
  std::atomic<std::size_t> openedAfter = 0;
  engine->openTap([](const CANFrame&) {},
                  [&, done = opened.completion()](const std::optional<Error>& failure) {
                    openedAfter = watch.sampleCount();
                    done(failure ? std::optional<std::string>(failure->what()) : std::nullopt);
                  });
  EXPECT_EQ(opened.wait(), std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_LE(openedAfter.load(), before + 2);
  EXPECT_TRUE(engine->canOpen());

  engine->closeTap();
  EXPECT_TRUE(test::eventually([&] { return !engine->canOpen(); }));
  engine->openTap([](const CANFrame&) {});
  EXPECT_TRUE(test::eventually([&] { return engine->canOpen(); }));
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  EXPECT_FALSE(engine->canOpen());  // the teardown ends the tap
}

}  // namespace
}  // namespace vantrel

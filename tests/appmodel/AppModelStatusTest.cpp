// What a session reports, handled on the main thread: its statuses (the current session's and the
// last word of one already let go), the copy of each saved pull for the tuner, the COBB mark, the
// meters the sensor search found and the trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "settings/SettingKeys.h"
#include "support/SimulatedCable.h"
#include "support/TextLines.h"
#include <QSignalSpy>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using Phase = LoggerEngine::Phase;
using Kind = LoggerEngine::Phase::Kind;
using Status = LoggerEngine::Status;

// The text names ABC123, so a case that expects the mark has to end up with that ECU.
const std::string cobbMessage =
    "An Accessport was heard on the bus: ECU ABC123 is now marked as COBB-flashed. Its COBB channels are read "
    "from the next CONNECT.";

// With the default of no discarded replies, the status stays below the count that sets the COBB
// mark.
Status liveStatus(long discardedReplies = 0, std::string ecuID = "ABC123") {
  Status status;
  status.phase = Phase::live();
  status.message = "live";
  status.ecuID = std::move(ecuID);
  status.discardedReplies = discardedReplies;
  return status;
}

// Describes a session that has stopped with its pull closed: a path in lastSaved and none in
// recording. The file need not exist unless the test lets the copy for the tuner run.
Status savedStatus(const fs::path& pull, long rows, std::optional<std::string> fault = std::nullopt) {
  Status status;
  status.phase = Phase::idle();
  status.message = "Stopped";
  status.lastSaved = pull;
  status.rows = rows;
  status.recordFault = std::move(fault);
  return status;
}

/// A model whose current session is a real one that cannot find its cable: the statuses a test
/// hands it stand for that session's.
class AppModelStatus : public AppModelFixture, public testing::Test {
 protected:
  // The given settings follow the cable's line, and all of it is written before start(), which
  // reads the file.
  void startWith(const std::string& settings = "") {
    writeData("settings.txt", "openport=/nonexistent/ttyACM9\n" + settings);
    start();
    connect();
  }

  // Calls the model directly instead of posting through the executor, so the effect is there when
  // the call returns.
  void handle(const Status& status) { model_->handleStatus(status, model_->engineNumber()); }
  // One less than the current number belongs to no current session, and that number is how
  // handleStatus() tells a retired session's status from a current one.
  void handleRetired(const Status& status) { model_->handleStatus(status, model_->engineNumber() - 1); }

  fs::path pull(const std::string& name) const { return dataFolder() / "pulls" / name; }
  // Unlike pull(), which just names a path, this creates the file, as the tests that check a
  // copy's outcome need.
  fs::path writePull(const std::string& name, const std::string& text) const {
    return home_.folder().write(data("pulls/" + name), text);
  }
};

TEST_F(AppModelStatus, TheCurrentSessionsStatusIsTakenWhole) {
  startWith();
  Status status = liveStatus();
  status.firmware = "fw";
  status.hz = 24.5;
  status.rows = 7;
  status.recording = pull("pull-20240612-184501.csv");
  handle(status);
  EXPECT_EQ(model_->state().status.firmware, "fw");
  EXPECT_EQ(model_->state().status.hz, 24.5);
  EXPECT_EQ(model_->state().status.recording, status.recording);
  EXPECT_TRUE(model_->recording());
  EXPECT_EQ(model_->state().exportedForTuner, std::nullopt) << "a pull still being written is not copied";
}

TEST_F(AppModelStatus, IdleAndFailedEndTheBusyReadsConnectingDoesNot) {
  startWith();
  for (const Phase& phase : {Phase::connecting(), Phase::idle(), Phase::failed("lost")}) {
    // Set again in each round, since the round before may have cleared them.
    state().codesBusy = true;
    state().verifyBusy = true;
    Status status;
    status.phase = phase;
    handle(status);
    const bool ends = phase.kind != Kind::connecting;
    EXPECT_EQ(model_->state().codesBusy, !ends) << static_cast<int>(phase.kind);
    EXPECT_EQ(model_->state().verifyBusy, !ends) << static_cast<int>(phase.kind);
  }
}

// MARK: a session let go of

TEST_F(AppModelStatus, ARetiredSessionGivesOnlyThePullItClosed) {
  // The copy is switched off because the pulls named here are not on disk, so a failed copy cannot
  // add to the state under test.
  startWith("export_accessport=no\n");
  // Planted to show that a fault brought by the retired session replaces an older one.
  state().status.recordFault = "earlier fault";
  Status last = savedStatus(pull("pull-20240612-184501.csv"), 42, "disk full");
  last.message = "Stopped";
  last.firmware = "other";
  handleRetired(last);
  const Status& s = model_->state().status;
  EXPECT_EQ(s.lastSaved, pull("pull-20240612-184501.csv"));
  EXPECT_EQ(s.rows, 42);
  EXPECT_EQ(s.recordFault, std::optional<std::string>("disk full"));
  EXPECT_EQ(s.firmware, "") << "nothing else of the status is used";
  EXPECT_NE(s.message, "Stopped");
}

TEST_F(AppModelStatus, ARetiredSessionWithoutAFaultKeepsTheModelsFault) {
  startWith("export_accessport=no\n");
  state().status.recordFault = "earlier fault";
  handleRetired(savedStatus(pull("pull-20240612-184501.csv"), 42));
  // A status without a fault means "nothing to report", not "clear it": the row count is taken
  // from the same status while the older fault stays.
  EXPECT_EQ(model_->state().status.recordFault, std::optional<std::string>("earlier fault"));
  EXPECT_EQ(model_->state().status.rows, 42);
}

TEST_F(AppModelStatus, ARetiredSessionIsIgnoredWhileItOrTheModelRecordsOrWithoutAPull) {
  startWith("export_accessport=no\n");
  // Three refusals are tried in turn: the retired session names a recording of its own, it names
  // no saved pull, and at the end the model itself is recording. Each status carries 42 rows, so a
  // count still at 0 shows that none was taken.
  Status recording = savedStatus(pull("pull-20240612-184501.csv"), 42);
  recording.recording = pull("pull-20240612-184600.csv");
  handleRetired(recording);
  Status noPull = savedStatus(pull("x.csv"), 42);
  noPull.lastSaved.reset();
  handleRetired(noPull);
  EXPECT_EQ(model_->state().status.rows, 0);

  state().status.recording = pull("pull-20240612-190000.csv");
  handleRetired(savedStatus(pull("pull-20240612-184501.csv"), 42));
  EXPECT_EQ(model_->state().status.lastSaved, std::nullopt);
  EXPECT_EQ(model_->state().status.rows, 0);
}

TEST_F(AppModelStatus, AfterDisconnectEveryStatusIsOfARetiredSession) {
  startWith("export_accessport=no\n");
  // Read before disconnect(), while it was still the current number. Disconnecting alone makes it
  // stale, without a new session taking its place.
  const AppModel::EngineNumber number = model_->engineNumber();
  model_->disconnect();
  Status live = savedStatus(pull("pull-20240612-184501.csv"), 42);
  live.phase = Phase::live();
  model_->handleStatus(live, number);
  // The late status says live, but its phase is dropped and the model stays idle. Its row count is
  // still taken, as for other retired sessions.
  EXPECT_EQ(model_->state().status.phase, Phase::idle());
  EXPECT_EQ(model_->state().status.rows, 42);
}

// MARK: the copy for the tuner

TEST_F(AppModelStatus, ASavedPullIsCopiedOnceAndAFailureBecomesANote) {
  startWith();
  // A file with a header and no rows makes the copy fail in a predictable way.
  const fs::path headerOnly = writePull("pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n");
  handle(savedStatus(headerOnly, 0));
  // The path is remembered as soon as the copy is started, before its outcome is known. The note
  // about the failure arrives later, which is why the next check has to pump.
  EXPECT_EQ(model_->state().exportedForTuner, headerOnly);
  const std::string note = "for-tuner copy of pull-20240612-184501.csv failed: no rows in the file";
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().configNotes.empty(); }));
  EXPECT_EQ(model_->state().configNotes, std::vector<std::string>{note});
  // The same pull is reported again by the current session and then by a retired one. The
  // remembered path stops both, even though the first try failed.
  handle(savedStatus(headerOnly, 0));
  handleRetired(savedStatus(headerOnly, 0));
  EXPECT_FALSE(pumpUntil([&] { return model_->state().configNotes.size() > 1; }, 0.5)) << "the pull is not tried again";
}

// On a slow stick a pull is named saved only once its closing is done, which may come after the
// next pull has started, or from a session let go of while the model records: it is copied all the
// same.
TEST_F(AppModelStatus, APullSavedWhileTheNextOneRecordsIsCopiedToo) {
  startWith();
  const std::string rows = "Time (sec),RPM (rpm)\n0.000,800\n0.040,810\n";
  const fs::path first = writePull("pull-20240612-184501.csv", rows);
  Status saved = savedStatus(first, 2);
  // One status names both a finished pull and the one now being written; the second must not hold
  // back the copy of the first.
  saved.recording = pull("pull-20240612-184510.csv");
  handle(saved);
  EXPECT_EQ(model_->state().exportedForTuner, first);

  const fs::path retired = writePull("pull-20240612-184601.csv", rows);
  // While the model records, a retired session's status is refused, yet the pull it names is still
  // copied. Taking the status and copying the pull are therefore separate decisions.
  state().status.recording = pull("pull-20240612-184700.csv");
  handleRetired(savedStatus(retired, 2));
  EXPECT_EQ(model_->state().exportedForTuner, retired);
  EXPECT_EQ(model_->state().status.lastSaved, first) << "a retired session's status is still not taken";
  for (const fs::path& pull : {first, retired}) {
    const fs::path copy = pull.parent_path() / "for-tuner" / (pull.stem().string() + "-accessport.csv");
    EXPECT_TRUE(pumpUntil([&] { return fs::exists(copy); })) << copy;
  }
}

TEST_F(AppModelStatus, SimulatedPullsAndASwitchedOffCopyMakeNone) {
  startWith();
  // The session here is a real one, so it is the "sim-" at the start of the file name that keeps
  // this pull from being copied.
  handle(savedStatus(pull("sim-20240612-184501.csv"), 10));
  EXPECT_EQ(model_->state().exportedForTuner, std::nullopt);
  // Changed after start-up and obeyed by the next status, so the setting is looked up when a pull
  // is saved. set() takes the value first and the key second.
  model_->settings().set("no", "export_accessport");
  handle(savedStatus(pull("pull-20240612-184501.csv"), 10));
  EXPECT_EQ(model_->state().exportedForTuner, std::nullopt);
}

// MARK: the COBB mark

struct CobbCase {
  std::string name;
  long discardedReplies;
  std::string ecuID;
  std::string listed;  // "cobb_ecu_id" before; empty: no line
  std::string listedAfter;
  bool marks;
};

void PrintTo(const CobbCase& c, std::ostream* out) { *out << c.name; }

// AppModelStatus already derives from testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AppModelCobbMark : public AppModelStatus, public testing::WithParamInterface<CobbCase> {};

TEST_P(AppModelCobbMark, MarksAnECUOnlyWhenAnAccessportWasHeard) {
  const CobbCase& c = GetParam();
  startWith(c.listed.empty() ? "" : "cobb_ecu_id=" + c.listed + "\n");
  handle(liveStatus(c.discardedReplies, c.ecuID));
  // A missing setting and an empty one both read as "" here, matching the way the table writes "no
  // line".
  EXPECT_EQ(model_->settings().string("cobb_ecu_id").value_or(""), c.listedAfter);
  EXPECT_EQ(model_->state().definitionsStatus, c.marks ? cobbMessage : "");
}

// Two discarded replies are not enough and three are. Appending tidies the list: " X1 , ,Y2" loses
// its blanks and its empty entry and becomes "X1,Y2,ABC123". An ECU already listed is recognised
// whatever its letter case or surrounding blanks, and then the list is left exactly as it was,
// blanks included. Without an ECU id there is nothing to mark.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AppModelCobbMark,
    testing::Values(CobbCase{"TwoDiscardedReplies", 2, "ABC123", "", "", false},
                    CobbCase{"ThreeDiscardedReplies", 3, "ABC123", "", "ABC123", true},
                    CobbCase{"AppendedWithoutBlanks", 3, "ABC123", " X1 , ,Y2", "X1,Y2,ABC123", true},
                    CobbCase{"ListedInOtherLetterCase", 3, "abc123", "ABC123", "ABC123", false},
                    CobbCase{"ListedWithBlanks", 3, "ABC123", "X1, abc123 ,Y2", "X1, abc123 ,Y2", false},
                    CobbCase{"NoECUId", 3, "", "", "", false}),
    [](const testing::TestParamInfo<CobbCase>& info) { return info.param.name; });

TEST_F(AppModelStatus, TheMarkIsWrittenOnceAndSavesTheConnectionChoices) {
  startWith("shift_rpm=7000\n");
  handle(liveStatus(3));
  // The replies are still above the limit, but the ECU is now listed, so its id must not appear
  // twice.
  handle(liveStatus(5));
  // startWith() wrote the openport line first, yet it ends up behind simulate: saving puts the
  // connection choices together after the other settings. Choices that were never in the file are
  // written out too, with "none" for a wideband port that is not set.
  EXPECT_EQ(readData("settings.txt"),
            "shift_rpm=7000\ncobb_ecu_id=ABC123\nsimulate=no\nopenport=/nonexistent/ttyACM9\nwideband=innovate\n"
            "wideband_port=none\nextended=yes\n");
}

TEST_F(AppModelStatus, ASimulatedSessionNeverMarks) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  connect();
  // Three discarded replies would mark the ECU in a real session; here the simulated session alone
  // makes the difference.
  handle(liveStatus(3));
  EXPECT_EQ(model_->settings().string("cobb_ecu_id"), std::nullopt);
  EXPECT_EQ(model_->state().definitionsStatus, "");
}

// MARK: ports and the trace

TEST_F(AppModelStatus, AFoundWidebandIsUsedAtOnceAFoundOilGaugeOnlySaved) {
  startWith();
  model_->portFound(SettingKeys::auxPort, "/dev/ttyUSB4");
  EXPECT_EQ(model_->settings().string("aux_port"), std::optional<std::string>("/dev/ttyUSB4"));
  // The oil gauge's port went into the settings just above, and the wideband port in use has to
  // stay untouched by it.
  EXPECT_EQ(model_->state().widebandPort, std::nullopt);
  model_->portFound(SettingKeys::widebandPort, "/dev/ttyUSB5");
  EXPECT_EQ(model_->settings().string("wideband_port"), std::optional<std::string>("/dev/ttyUSB5"));
  EXPECT_EQ(model_->state().widebandPort, std::optional<std::string>("/dev/ttyUSB5"));
}

// A line can come every millisecond while the cable talks: it is announced as a change of the
// trace alone, so the views of the status are not redrawn for it.
TEST_F(AppModelStatus, ATraceLineIsAChangeOfTheTraceAlone) {
  startWith();
  // Attached after startWith(), so the signals of starting and connecting are not counted.
  QSignalSpy spy(model_.get(), &AppModel::changed);
  model_->appendTrace("> 80 10 F0 01 BF 40");
  ASSERT_EQ(spy.count(), 1);
  const auto aspects = spy.at(0).at(0).value<AppModel::Aspects>();
  // Compared for equality, so an additional aspect would fail the test even with the trace among
  // them.
  EXPECT_EQ(aspects, AppModel::Aspects(AppModel::Aspect::trace));
  EXPECT_FALSE(AppModel::beyondTrace(aspects));
  EXPECT_TRUE(AppModel::beyondTrace(AppModel::Aspect::trace | AppModel::Aspect::status));
  EXPECT_TRUE(AppModel::beyondTrace(AppModel::Aspect::status));
}

TEST_F(AppModelStatus, TheTraceKeepsTheNewest400Lines) {
  startWith();
  for (int i = 1; i <= 400; ++i) model_->appendTrace("line " + std::to_string(i));
  EXPECT_EQ(model_->state().trace.size(), 400u);
  EXPECT_EQ(model_->state().trace.front(), "line 1");
  model_->appendTrace("line 401");
  ASSERT_EQ(model_->state().trace.size(), 400u);
  EXPECT_EQ(model_->state().trace.front(), "line 2");
  EXPECT_EQ(model_->state().trace.back(), "line 401");
}

// MARK: delivery

TEST_F(AppModelStatus, NothingReachesTheExecutorOnceTheModelIsGone) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  // The test's own pointer keeps the engine alive after the model is destroyed, so it can go on
  // reporting with nobody to receive it.
  const std::shared_ptr<LoggerEngine> engine = connect();
  // eventually() waits without running what was posted. pumpUntil() would empty the executor, and
  // the test needs calls still waiting when the model goes.
  ASSERT_TRUE(eventually([&] { return fakes_.executor.pending() > 0; }));
  model_.reset();
  // Counted after the model is gone. The engine then goes live and stops, and the number must not
  // grow.
  const int pending = fakes_.executor.pending();
  ASSERT_TRUE(eventually([&] { return engine->status().phase.kind == Kind::live; }, 30));
  engine->stop();
  // Waiting for the engine to end comes before the count, so nothing can still be on its way when
  // it is compared.
  ASSERT_TRUE(engine->wait(10));
  EXPECT_EQ(fakes_.executor.pending(), pending);
  EXPECT_EQ(fakes_.executor.runPending(), pending) << "what was posted before runs and does nothing";
}

// MARK: a real session over the fake cable

/// The model's session on the fake Openport, with the simulated car's ECU behind it.
class AppModelCableSession : public AppModelStatus {
 protected:
  SimulatedCable cable;
};

TEST_F(AppModelCableSession, APullClosedByDisconnectIsSavedCountedAndCopied) {
  // Written here instead of through startWith(), whose cable path does not exist.
  writeData("settings.txt", "openport=" + cable.path() + "\nsensor_search=no\n");
  start();
  model_->connect();
  // A weak pointer, because the test later waits for the engine to be destroyed and must not keep
  // it alive itself.
  std::weak_ptr<LoggerEngine> engine = model_->state().engine;
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30))
      << model_->state().status.message;
  model_->state().engine->setRecord(true);
  // Rows are needed as well as a recording: a pull with just a header cannot be copied for the
  // tuner.
  ASSERT_TRUE(pumpUntil([&] { return model_->recording() && model_->state().status.rows >= 5; }, 30));
  // Copied out now, since disconnecting ends the recording and the path is needed to the end of
  // the test.
  const fs::path recorded = *model_->state().status.recording;

  model_->disconnect();
  // Checked before anything posted is run: disconnect() itself names the pull as saved, without
  // waiting for the session's last word.
  EXPECT_EQ(model_->state().status.lastSaved, recorded);
  EXPECT_EQ(model_->state().status.phase, Phase::idle());
  EXPECT_EQ(model_->state().status.message, "Disconnected");

  // The session ends and its engine is gone before its last statuses reach the main thread.
  if (const std::shared_ptr<LoggerEngine> ending = engine.lock()) {
    // The engine may already be gone, hence the lock. The pointer is released at the closing
    // brace, so the expiry awaited next can come about.
    ASSERT_TRUE(ending->wait(10));
  }
  ASSERT_TRUE(eventually([&] { return engine.expired(); }));
  // The session's last statuses are handled here, when it is already retired: they bring the row
  // count and start the copy, but leave "Disconnected" in place.
  fakes_.executor.runPending();

  const long lines = static_cast<long>(test::lines(home_.folder().read(recorded.lexically_relative(home_.path()))).size());
  // One line is the header, so a file of 6 lines counts as 5 rows. This checks the final count
  // against the file itself rather than the last number seen while recording.
  EXPECT_EQ(model_->state().status.rows, lines - 1);
  EXPECT_EQ(model_->state().status.lastSaved, recorded);
  EXPECT_EQ(model_->state().status.message, "Disconnected");
  EXPECT_EQ(model_->state().exportedForTuner, recorded);
  const fs::path copy = recorded.parent_path() / "for-tuner" / (recorded.stem().string() + "-accessport.csv");
  EXPECT_TRUE(eventually([&] { return fs::exists(copy); }));
  // The folder holds a single entry, so the pull named by both disconnect() and the late statuses
  // was copied once and left no other file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(copy.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vantrel::test

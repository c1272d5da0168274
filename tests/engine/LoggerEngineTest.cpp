/*
 * Checks the parts of the logger engine that need no session: the defaults of its configuration
 * and status, the comparison of phases, the error texts, the cable mutex and the session diary.
 * The cable mutex and the diary's on/off switch are static, so they are shared by every engine and
 * thread in the process. The diary tests therefore set the switch before each test and put it back
 * afterwards, and work in a temporary home folder. Each diary test writes through log or trace and
 * then reads the file back as text.
 */
#include "engine/LoggerEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "danger/DangerRule.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "settings/AuxGauge.h"
#include "support/TempFolder.h"
#include "support/TextLines.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(EngineConfig, Defaults) {
  // Must stand before the config, whose default pull folder is worked out from the home folder
  // when it is constructed.
  test::ScopedHome home;
  const LoggerEngine::Config config;
  EXPECT_FALSE(config.simulate);
  EXPECT_EQ(config.openportPath, std::nullopt);
  EXPECT_EQ(config.widebandPort, std::nullopt);
  EXPECT_EQ(config.widebandKind, "innovate");
  EXPECT_EQ(config.widebandBaud, 0);
  EXPECT_EQ(config.canFormat, "auto");
  EXPECT_EQ(config.canKbps, 0);
  EXPECT_EQ(config.canID, 0u);
  // Compared with the current setting rather than a fixed gauge, because the default follows what
  // is set.
  EXPECT_EQ(config.aux, AuxGauge::current());
  EXPECT_EQ(config.auxOffset, 0);
  EXPECT_EQ(config.weather, nullptr);
  EXPECT_TRUE(config.extended);
  EXPECT_EQ(config.gears.final, 3.9);
  EXPECT_EQ(config.gears.circumference, 1.964);
  EXPECT_EQ(config.gears.ratios, (std::vector<double>{3.636, 2.235, 1.521, 1.137, 0.971, 0.756}));
  EXPECT_EQ(config.pullFolder, home.path() / "Documents" / "Vantrel Log" / "pulls");
  // The count is checked on its own, since the comparison below would also pass if both sides had
  // parsed to nothing.
  EXPECT_EQ(config.rules.size(), 18u);
  EXPECT_EQ(config.rules, DangerRule::parseFile(DangerRule::defaultText()).rules);
  EXPECT_TRUE(config.runtime.empty());
  EXPECT_TRUE(config.acceptedECUIDs.empty());
  EXPECT_FALSE(config.definitions);
  EXPECT_EQ(config.sanityWindow, 5.0);
  EXPECT_EQ(config.simECUID, std::nullopt);
  EXPECT_EQ(config.simCalID, std::nullopt);
  EXPECT_EQ(config.auxPort, std::nullopt);
  EXPECT_FALSE(config.noAuxGauge);
  EXPECT_TRUE(config.sensorSearch);
  EXPECT_EQ(config.perf, nullptr);
  EXPECT_EQ(config.logSet, nullptr);
  EXPECT_EQ(config.pollHz, 25.0);
  EXPECT_EQ(config.slowKeys, (std::vector<std::string>{"coolant", "intake_temp", "baro", "af_learn1", "tgv_l", "tgv_r",
                                                        "sidrive", "ethanol", "ethanol_raw"}));
  EXPECT_EQ(config.pollSlowEvery, 4);
  EXPECT_FALSE(config.autoRecord);
}

// Readings that are not known yet start as nullopt, so that a missing voltage cannot be taken for
// 0 V. Counters such as rows and discardedReplies start at a plain 0.
TEST(EngineStatus, Defaults) {
  const LoggerEngine::Status status;
  EXPECT_EQ(status.phase, LoggerEngine::Phase::idle());
  EXPECT_EQ(status.message, "");
  EXPECT_EQ(status.firmware, "");
  EXPECT_EQ(status.ecuID, "");
  EXPECT_EQ(status.volts, std::nullopt);
  EXPECT_EQ(status.hz, 0);
  EXPECT_EQ(status.recording, std::nullopt);
  EXPECT_EQ(status.recordStarted, std::nullopt);
  EXPECT_EQ(status.lastSaved, std::nullopt);
  EXPECT_EQ(status.rows, 0);
  EXPECT_EQ(status.afrStatus, std::nullopt);
  EXPECT_EQ(status.afrName, std::nullopt);
  EXPECT_TRUE(status.unsupported.empty());
  EXPECT_FALSE(status.extended);
  EXPECT_EQ(status.extendedNote, std::nullopt);
  EXPECT_EQ(status.fingerprint, std::nullopt);
  EXPECT_EQ(status.romKind, "");
  EXPECT_EQ(status.carChannels, "");
  EXPECT_TRUE(status.definitionSources.empty());
  EXPECT_EQ(status.calibrationProfile, std::nullopt);
  EXPECT_TRUE(status.unconfirmed.empty());
  EXPECT_TRUE(status.switchedOff.empty());
  EXPECT_EQ(status.discardedReplies, 0);
  EXPECT_EQ(status.twinVerdict, std::nullopt);
  EXPECT_FALSE(status.twinDisagrees);
  EXPECT_EQ(status.lastError, std::nullopt);
  EXPECT_EQ(status.recordFault, std::nullopt);
}

TEST(EnginePhase, Equality) {
  using Phase = LoggerEngine::Phase;
  EXPECT_EQ(Phase::failed("no cable"), Phase::failed("no cable"));
  EXPECT_NE(Phase::failed("no cable"), Phase::failed("no ECU"));
  // A failure with an empty text is still a failure: the kind of phase counts as well as the text.
  EXPECT_NE(Phase::failed(""), Phase::idle());
  EXPECT_NE(Phase::failed("no cable"), Phase::idle());
  EXPECT_NE(Phase::connecting(), Phase::live());
  EXPECT_EQ(Phase::live(), Phase::live());
  EXPECT_EQ(Phase(), Phase::idle());
}

TEST(EngineErrors, Texts) {
  const LoggerEngine::NotConnected notConnected;
  EXPECT_STREQ(notConnected.what(), "not connected to the car");
  const LoggerEngine::BadWideband bad("unknown wideband kind \"foo\"");
  EXPECT_EQ(bad.description(), "unknown wideband kind \"foo\"");
  EXPECT_EQ("session failed: " + bad.description(), "session failed: unknown wideband kind \"foo\"");
  // Caught through the base class, as a handler for any engine error would do, and the text must
  // survive that.
  try {
    throw LoggerEngine::NotConnected();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "not connected to the car");
  }
}

TEST(CableLock, ASecondEngineWaits) {
  std::mutex& lock = LoggerEngine::cableLock();
  std::atomic<bool> firstDone = false;
  std::atomic<bool> secondWaiting = false;
  // A plain bool is enough: the second thread writes it, and this thread reads it only after the
  // join, which orders the two.
  bool secondSawFirstDone = false;

  std::unique_lock first(lock);
  // The attempt is made on a second thread because try_lock on a std::mutex that the calling
  // thread already owns is undefined.
  std::thread second([&] {
    std::mutex& same = LoggerEngine::cableLock();
    EXPECT_EQ(&same, &lock);
    EXPECT_FALSE(same.try_lock());
    // Set before the blocking lock, so the main thread releases the mutex only after the failed
    // try_lock has been seen.
    secondWaiting = true;
    std::lock_guard held(same);
    secondSawFirstDone = firstDone;
  });
  while (!secondWaiting) std::this_thread::yield();
  // Must come before the unlock. The second thread reads the flag as soon as it gets the mutex,
  // and the other order could let it read false.
  firstDone = true;  // the first session's teardown ends
  first.unlock();
  second.join();
  EXPECT_TRUE(secondSawFirstDone);
}

/// A fresh data folder and the diary's switch on, as when the program starts.
class SessionLog : public ::testing::Test {
 protected:
  SessionLog() {
    fs::create_directories(folder());
    LoggerEngine::setTraceToFile(true);
  }
  // The switch outlives the fixture, so a test that left it off would silence the diary for those
  // after it.
  ~SessionLog() override { LoggerEngine::setTraceToFile(true); }

  fs::path folder() const { return home_.path() / "Documents" / "Vantrel Log"; }
  fs::path path() const { return folder() / "session.log"; }
  // A diary that cannot be read counts as empty, so a missing file shows as a failed comparison.
  std::string text() const { return readFileBytes(path()).value_or(""); }
  // Replaces the whole file, in binary mode so that the byte counts come out exactly as written.
  void write(const std::string& bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
  std::vector<std::string> lines() const { return test::lines(text()); }

  test::ScopedHome home_;
};

// Date, time to the millisecond, two spaces, then the message as group 1. Used with regex_match,
// so nothing may stand before the stamp.
const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*))");

TEST_F(SessionLog, TheFirstLineMakesTheFile) {
  // The fixture makes only the folder, so this call has to create the file itself.
  LoggerEngine::log("connecting to /dev/ttyUSB0");
  const auto all = lines();
  ASSERT_EQ(all.size(), 1u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(all[0], match, stamped)) << all[0];
  EXPECT_EQ(match[1], "connecting to /dev/ttyUSB0");
  EXPECT_EQ(text().back(), '\n');
}

TEST_F(SessionLog, AMessageEndingInABreakGivesAnEmptyLine) {
  // The message keeps its own break and the diary adds one, hence two at the end; the second line
  // is empty and has no stamp.
  LoggerEngine::trace("trouble codes read\n");
  const std::string all = text();
  EXPECT_TRUE(all.ends_with("  trouble codes read\n\n")) << all;
}

TEST_F(SessionLog, SimulatedSessionsWriteNothing) {
  LoggerEngine::log("real session");
  LoggerEngine::setTraceToFile(false);  // a simulated session started
  LoggerEngine::log("from the logger thread");
  // Joined at once, so the message is certain to come while the switch is off. It shows that the
  // switch holds for other threads too.
  std::thread([] { LoggerEngine::trace("from another thread"); }).join();
  LoggerEngine::setTraceToFile(true);  // a real session started
  LoggerEngine::log("real again");
  const auto all = lines();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].ends_with("  real session"));
  EXPECT_TRUE(all[1].ends_with("  real again"));
}

TEST_F(SessionLog, CutAboveAMillionBytes) {
  // A line of 500,001 bytes, then 5,000 of 100: the newest 500,000 bytes are the short lines.
  std::string newest;
  for (int i = 0; i < 5'000; ++i) newest += std::string(99, 'n') + "\n";
  // 500,001 + 5,000 x 100 = 1,000,001 bytes, one above the limit. Keeping the newest 500,000 drops
  // exactly the long first line and splits none of the short ones.
  write(std::string(500'000, 'o') + "\n" + newest);
  LoggerEngine::log("after the cut");
  const std::string cut = text();
  EXPECT_EQ(cut.substr(0, 500'000), newest);
  EXPECT_TRUE(std::regex_match(cut.substr(500'000), std::regex(R"(\S+ \S+  after the cut\n)")));

  // Exactly 1,000,000 bytes is not over the limit, so nothing is cut. The x's have no line break,
  // so the new entry follows directly after them.
  const std::string exact(1'000'000, 'x');
  write(exact);
  LoggerEngine::log("kept");
  EXPECT_EQ(text().substr(0, 1'000'000), exact);
  EXPECT_TRUE(text().ends_with("  kept\n"));
}

TEST_F(SessionLog, LinesFromManyThreadsStayWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 40; ++i) LoggerEngine::log("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const auto all = lines();
  // 6 threads x 40 lines = 240. The count catches lost lines, and the full match of each line
  // catches two messages mixed into one.
  ASSERT_EQ(all.size(), 240u);
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  thread \d line \d+)");
  for (const std::string& one : all) EXPECT_TRUE(std::regex_match(one, line)) << one;
}

}  // namespace
}  // namespace vantrel

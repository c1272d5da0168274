// A real session: the engine's own serial port on the fake Openport (a pseudo-terminal), with the
// simulated car's ECU behind it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>

#include "engine/CableSession.h"
#include "engine/EngineRequests.h"
#include "engine/EngineWatch.h"
#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "meters/AFRSource.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "platform/SaveTemporary.h"
#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "sim/SimOpenPort.h"
#include "support/FakeOpenport.h"
#include "support/FakeUSBNodes.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/PtyMeter.h"
#include "support/SimulatedECU.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Phase = LoggerEngine::Phase;
using Status = LoggerEngine::Status;
using test::CableSession;
using test::EngineWatch;
using test::FakeOpenport;

// The part in brackets is the status's carChannels text, which the first test also checks by
// itself.
const std::string liveText = "Openport 2.0  ISO15765 500k  (COBB \u00B7 13 car channels)";
const std::string usbPowerText =
    "OBD pin 16 reads 5.99 V \u2014 the cable is on USB power only. Plug it into the car and turn the key on.";
const std::string noCableAdvice = ". Plug it in (and take out its microSD card if it shows up as a disk).";

TEST_F(CableSession, GoesLiveOnTheOpenportAndKeepsADiary) {
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  const Status live = engine->status();
  EXPECT_EQ(live.message, liveText);
  EXPECT_EQ(live.firmware, "main code version : 1.17.4877 (fake)");
  EXPECT_EQ(live.volts, 12.48);
  EXPECT_EQ(live.ecuID, "A62A904097");
  EXPECT_EQ(live.fingerprint, (RomFingerprint{"A62A904097", "AE5T110V", "6A8EA8EC"}));
  EXPECT_EQ(live.carChannels, "COBB \u00B7 13 car channels");
  // Being live does not yet show that polling works, so this waits for a sample in which an engine
  // speed was decoded.
  ASSERT_TRUE(watch.sampleWhere([](const Sample& sample) { return sample.values.contains("rpm"); }));

  engine->stop();
  // The session must have ended before the status, the commands and the diary are read, since its
  // last lines are written on the way out.
  ASSERT_TRUE(engine->wait(10));
  EXPECT_EQ(engine->status().message, "Stopped");
  EXPECT_EQ(fake.commandTexts().back(), "atz");  // the cable is reset for the next session

  const std::vector<std::string> lines = diary();
  // Stops the test here if the diary is too short, because the checks below index into it.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "CONNECT - Openport " + fake.path() + ", wideband innovate on none");
  EXPECT_EQ(lines[1], "Openport firmware main code version : 1.17.4877 (fake)");
  EXPECT_EQ(lines[2], "OBD pin 16 12.48 V");
  // The number of parameters is taken from the engine, so a change to the parameter list does not
  // break this line.
  const std::string ecuLine = "ECU A62A904097, calibration AE5T110V, checksum 6A8EA8EC, " +
                              std::to_string(engine->params().size()) + " parameters, COBB \u00B7 13 car channels";
  EXPECT_NE(std::find(lines.begin(), lines.end(), ecuLine), lines.end());
  EXPECT_EQ(lines.back(), "session ended");
}

TEST_F(CableSession, TheTwinCheckReachesTheStatus) {
  config.pollHz = 0;
  start();
  // The verdict gets 60 s in place of the usual 10 before the test gives up.
  ASSERT_TRUE(watch.published([](const Status& status) { return status.twinVerdict.has_value(); }, 60));
  const Status status = engine->status();
  EXPECT_FALSE(status.twinDisagrees);
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "cobb twin check: " + *status.twinVerdict), lines.end());
}

TEST_F(CableSession, TheBatteryMustReadSixVolts) {
  // 6000 mV is exactly 6.00 V and passes, while the 5990 mV of the next test fails, so the limit
  // itself is accepted.
  fake.setBatteryMillivolts(6000);
  start();
  EXPECT_TRUE(watch.reached(Phase::live()));
}

TEST_F(CableSession, ACableOnUSBPowerAloneFails) {
  fake.on("atr 16", FakeOpenport::Answer::line("arr 16 5990"));
  start();
  EXPECT_EQ(failure(), usbPowerText);
  // The voltage is published even though the session failed, so the reading that caused the
  // failure can be shown beside its message.
  EXPECT_EQ(engine->status().volts, 5.99);
  EXPECT_EQ(engine->status().message, usbPowerText);
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "NOT CONNECTED: " + usbPowerText), lines.end());
  EXPECT_EQ(lines.back(), "session ended");
  // A refused CONNECT resets the cable just as a normal stop does.
  EXPECT_EQ(fake.commandTexts().back(), "atz");
}

TEST_F(CableSession, WithoutAnyCableTheUserIsToldToPlugItIn) {
  config.openportPath.reset();
  const test::FakeUSBNodes none({});
  start();
  EXPECT_EQ(failure(), "Openport protocol: No Openport found" + noCableAdvice);
}

TEST_F(CableSession, OtherUSBModemsAreNamedAsNotTheCable) {
  config.openportPath.reset();
  // The second node has no product name, so the message falls back to its device path.
  const test::FakeUSBNodes others({{"/dev/ttyACM0", 0x2341, 0x0043, "Arduino Uno"}, {"/dev/ttyACM1", 0x1546, 0x01A8, {}}});
  start();
  EXPECT_EQ(failure(), "Openport protocol: No Openport found (Arduino Uno, /dev/ttyACM1 is not one)" + noCableAdvice);
}

// The trace on screen has what the diary has of a CONNECT that fails before the cable talks.
TEST_F(CableSession, AConfiguredPortThatDoesNotOpenFailsWithItsOpenError) {
  // With a path configured there is no search, so the error is that of the open itself and not the
  // advice to plug the cable in.
  config.openportPath = "/nonexistent/ttyACM7";
  start();
  EXPECT_EQ(failure(), "cannot open /nonexistent/ttyACM7: No such file or directory");
  const std::vector<std::string> lines = {"CONNECT - Openport /nonexistent/ttyACM7, wideband innovate on none",
                                          "NOT CONNECTED: cannot open /nonexistent/ttyACM7: No such file or directory"};
  EXPECT_EQ(watch.traced(), lines);
  const std::vector<std::string> diaryLines = diary();
  // The trace must hold exactly these two lines, but the diary goes on to the end of the session,
  // so only its beginning is compared.
  EXPECT_EQ(std::vector<std::string>(diaryLines.begin(), diaryLines.begin() + 2), lines);
}

// The handshake of a cable that fails it is on the trace, up to the refusal, and why it failed.
TEST_F(CableSession, ACableThatDoesNotShakeHandsIsResetAndFails) {
  fake.on("ata", FakeOpenport::Answer::refused(8));
  start();
  const std::string why = "Openport refused `ata`: J2534 error 8 (device not connected)";
  EXPECT_EQ(failure(), why);
  // The first atz belongs to the handshake and the last is the reset after the refusal. Nothing is
  // sent between ata and that reset.
  EXPECT_EQ(fake.commandTexts(), (std::vector<std::string>{"ati", "atz", "ata", "atz"}));
  const std::vector<std::string> traced = watch.traced();
  ASSERT_GE(traced.size(), 4u);
  EXPECT_EQ(traced.front(), "CONNECT - Openport " + fake.path() + ", wideband innovate on none");
  EXPECT_EQ(traced[1], "> ati");
  // Only the beginning of a trace line is matched, so whatever follows the command or the error
  // number is left open.
  const auto has = [&](const std::string& start) {
    return std::any_of(traced.begin(), traced.end(), [&](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_TRUE(has("> ata ")) << "the refused command";
  EXPECT_TRUE(has("< are 8 ")) << "the refusal";
  EXPECT_EQ(traced.back(), "NOT CONNECTED: " + why);
}

TEST_F(CableSession, ASilentECUFreezesTheReadingsUntilItAnswersAgain) {
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  // The cable keeps working and only the ECU's replies are dropped. The flag is atomic because the
  // test sets it while the fake may be reading it for a request.
  silent = true;
  ASSERT_TRUE(watch.published([](const Status& status) {
    return status.lastError && status.lastError->starts_with("NO DATA FOR 2 s");
  }));
  // Counted while the readings are frozen, so a higher count later means a new sample. The cleared
  // error is awaited together with it, since either alone would not show a full recovery.
  const std::size_t frozenAt = watch.sampleCount();
  silent = false;
  ASSERT_TRUE(test::eventually([&] { return watch.sampleCount() > frozenAt && !engine->status().lastError; }));

  // Reduces the published statuses to the sequence of different error texts. An error published
  // many times in a row counts once, which lets the checks below go by position.
  std::vector<std::string> errors;
  for (const Status& status : watch.statuses()) {
    if (status.lastError && (errors.empty() || errors.back() != *status.lastError)) errors.push_back(*status.lastError);
  }
  ASSERT_GE(errors.size(), 3u);
  const std::regex timedOut("Openport did not answer `A8 00 .*\u2026 \\(no ECU reply\\)`");
  EXPECT_TRUE(std::regex_match(errors[0], timedOut)) << errors[0];  // under a second: the error alone
  EXPECT_EQ(errors[1], "NO DATA FOR 1 s - these readings are frozen. " + errors[0]);
  EXPECT_EQ(errors[2], "NO DATA FOR 2 s - these readings are frozen. " + errors[0]);
  // A silent ECU is no lost cable: the session stays live and recovers without a new CONNECT.
  EXPECT_EQ(engine->status().phase, Phase::live());

  const std::vector<std::string> lines = diary();
  // The engine retries and publishes the error repeatedly, but the diary gets one line for the
  // whole gap and one when data returns.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "NO DATA from the ECU: " + errors[0]), 1);
  const std::regex again("data again after [0-9]+\\.[0-9] s");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return std::regex_match(line, again); }),
            1);
}

TEST_F(CableSession, AnUnpluggedCableEndsTheSessionWithinASecond) {
  start();
  ASSERT_TRUE(watch.sampleWhere([](const Sample& sample) { return sample.values.contains("rpm"); }));
  const double unplugged = uptime();
  fake.unplug();
  // Five seconds only keep the test from hanging; the real bound is the one second measured below
  // from the moment of unplugging.
  ASSERT_TRUE(engine->wait(5));
  EXPECT_LT(uptime() - unplugged, 1.0);
  EXPECT_EQ(engine->status().phase, Phase::failed("The Openport dropped off USB - check its cable, then press CONNECT"));
  EXPECT_EQ(engine->status().lastError, std::nullopt);  // the loss is no silent ECU
  // Nothing spins on the dead port: the logger and the port's reader have ended.
  EXPECT_TRUE(test::waitUntilNoThreadNamed("logger"));
  // Linux keeps just 15 characters of a thread's name, so the full name is passed through
  // kernelThreadName before the search.
  EXPECT_TRUE(test::waitUntilNoThreadNamed(kernelThreadName("serial " + fake.path())));
}

/// A step of CONNECT, named by the command that begins it: the `nth` command (from 1) whose text
/// begins with `prefix`.
struct ConnectStep {
  const char* prefix;
  // Counts only the commands that match `prefix`, not all that were sent.
  int nth;
  // Ends up in the name of the test, so it must be unique and made of letters and digits.
  const char* what;
};

class CablePulledDuringConnect : public CableSession, public testing::WithParamInterface<ConnectStep> {};

TEST_P(CablePulledDuringConnect, EndsWithTheDroppedOffUSBText) {
  const ConnectStep step = GetParam();
  // Shared between the handler, which the fake keeps, and the test, which reads the count at the
  // end. It is atomic because commands are not handled on the test's thread.
  auto seen = std::make_shared<std::atomic<int>>(0);
  fake.on([step, seen](const FakeOpenport::Command& command) -> std::optional<FakeOpenport::Answer> {
    // A command that does not match never reaches the increment. For the second att6, the first
    // one takes the count to 1 and gets its normal answer through the nullopt; the second makes it
    // 2 and pulls the cable.
    if (!command.text.starts_with(step.prefix) || ++*seen != step.nth) return std::nullopt;
    return FakeOpenport::Answer::unplugged();
  });
  start();
  const std::string dropped = "The Openport dropped off USB - check its cable, then press CONNECT";
  EXPECT_EQ(failure(), dropped);
  EXPECT_EQ(engine->status().message, dropped);
  // Equality also shows that no further command of this kind arrived after the cable had gone.
  EXPECT_EQ(*seen, step.nth) << "the cable went at the step asked for";
  EXPECT_FALSE(fake.plugged());
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "NOT CONNECTED: " + dropped), lines.end());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "session ended");
}

// The three att6 steps differ only by their order within CONNECT. A message added or moved there
// shifts which step each number stands for, and the names here must follow.
INSTANTIATE_TEST_SUITE_P(EachStep, CablePulledDuringConnect,
                         testing::Values(ConnectStep{"ati", 1, "Identify"}, ConnectStep{"atz", 1, "Reset"},
                                         ConnectStep{"ata", 1, "Attach"}, ConnectStep{"atr 16", 1, "Battery"},
                                         ConnectStep{"atc6", 1, "ChannelClose"}, ConnectStep{"ato6", 1, "ChannelOpen"},
                                         ConnectStep{"atf6", 1, "Filter"}, ConnectStep{"att6", 1, "SSM2Init"},
                                         ConnectStep{"att6", 2, "CalibrationId"}, ConnectStep{"att6", 3, "CVN"}),
                         [](const testing::TestParamInfo<ConnectStep>& info) { return std::string(info.param.what); });

TEST_F(CableSession, AnOilGaugeThatDoesNotOpenIsOnlyTraced) {
  config.auxPort = "/nonexistent/ttyUSB4";
  start();
  // The gauge is optional: the session goes live without it, whereas an unknown wideband kind ends
  // the session in a later test.
  ASSERT_TRUE(watch.reached(Phase::live()));
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "oil gauge on /nonexistent/ttyUSB4 would not open: cannot open /nonexistent/ttyUSB4: No such "
                      "file or directory"),
            lines.end());
}

TEST_F(CableSession, OpensTheWidebandAndTheOilGaugeOnTheirPorts) {
  test::PtyMeter wideband("pty wideband");
  test::PtyMeter gauge("pty gauge");
  config.widebandPort = wideband.path();
  config.widebandKind = "aem";
  config.auxPort = gauge.path();
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "oil gauge open: " + gauge.path()), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "wideband open: " + engine->wideband()->description()), lines.end());
  // The diary line above is compared with the engine's own description, so this check ties that
  // description to the kind and port that were configured.
  EXPECT_TRUE(engine->wideband()->description().starts_with("AEM wideband on " + wideband.path()));
}

TEST_F(CableSession, TheOilGaugeOnTheWidebandsPortIsNotOpenedTwice) {
  test::PtyMeter meter("pty wideband");
  config.widebandPort = meter.path();
  config.auxPort = meter.path();
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  // Covers both the line for an opened gauge and the one for a gauge that would not open, as both
  // begin with these words. The wideband has the port, and a second reader would take bytes from
  // it.
  for (const std::string& line : diary()) EXPECT_FALSE(line.starts_with("oil gauge")) << line;
}

TEST_F(CableSession, AnUnknownWidebandFailsTheSession) {
  test::PtyMeter meter("pty wideband");
  config.widebandPort = meter.path();
  // The kind is checked when the session opens its port, and the message lists the accepted names
  // so the setting can be corrected.
  config.widebandKind = "Bosch";
  start();
  EXPECT_EQ(failure(), "wideband \"Bosch\" is not a meter this build knows (innovate, aem, plx, zeitronix, techedge, "
                       "ecotrons, 14point7, apsx, can)");
}

// Recording and the raw CAN tap on the cable

TEST_F(CableSession, RecordingIsKeptInTheDiaryAndAStartWithoutARowSavesNothing) {
  config.pollHz = 0;
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  const LoggerEngine::RecordResult first = test::recorded(*engine, true);
  ASSERT_TRUE(first.file);
  ASSERT_TRUE(test::rowsWritten(*engine, 3));
  ASSERT_EQ(test::recorded(*engine, false).file, first.file);
  // Final by now: `recorded` returns from a stop only after the pull is closed, so this count can
  // be compared with the diary's.
  const long rows = engine->status().rows;
  // A real session's note carries the twin check.
  EXPECT_NE(PullNote::read(*first.file).value_or("").find("\r\ncobb twin check: "), std::string::npos);

  // With the ECU silent no row can be written: a recording started and stopped meanwhile makes no file.
  silent = true;
  // Recording must not start before the silence shows, or a reply still on its way could give the
  // second pull a row.
  ASSERT_TRUE(test::eventually([&] { return engine->status().lastError.has_value(); }));
  const LoggerEngine::RecordResult second = test::recorded(*engine, true);
  ASSERT_TRUE(second.file);
  EXPECT_NE(second.file, first.file);
  // The rooms of the note's two writes are kept from the start, before any row.
  const fs::path pulls = first.file->parent_path();
  // Looked at while the recording is still open, because the two reserved temporaries have to be
  // gone after the stop.
  const std::vector<std::string> names = test::namesIn(pulls);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& name) { return SaveTemporary::isName(name); }),
            2);
  EXPECT_EQ(test::recorded(*engine, false).file, std::nullopt);
  // The folder holds just the first pull and its note: no empty CSV, no note for it and no
  // temporary is left.
  EXPECT_EQ(test::namesIn(pulls), (std::vector<std::string>{first.file->filename().string(),
                                                             PullNote::noteFile(*first.file).filename().string()}));
  const Status status = engine->status();
  // A recording without rows does not replace the last saved file, though it does set the row
  // count back to 0.
  EXPECT_EQ(status.lastSaved, first.file);
  EXPECT_EQ(status.rows, 0);
  EXPECT_EQ(status.recording, std::nullopt);
  EXPECT_FALSE(fs::exists(*second.file));

  const std::vector<std::string> lines = diary();
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  const auto hasMatch = [&](const std::string& pattern) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return std::regex_match(line, std::regex(pattern)); });
  };
  const std::string firstName = first.file->filename().string();
  const std::string secondName = second.file->filename().string();
  EXPECT_TRUE(std::regex_match(firstName, std::regex(R"(pull-\d{8}-\d{6}(-\d+)?\.csv)"))) << firstName;
  EXPECT_TRUE(hasMatch("recording " + firstName + ", [1-9][0-9]* columns"));
  EXPECT_TRUE(has("saved " + firstName + ", " + std::to_string(rows) + " rows"));
  EXPECT_TRUE(has("recording " + secondName + " ended with no rows: no file"));
}

TEST_F(CableSession, AutoRecordStartsWithThePollLoop) {
  config.autoRecord = true;
  start();
  ASSERT_TRUE(test::eventually([&] { return engine->isRecording(); }));
  ASSERT_TRUE(test::rowsWritten(*engine, 1));
  // Read while the recording is open, since the status names no recording once it has ended.
  const std::optional<fs::path> file = engine->status().recording;
  ASSERT_TRUE(file);
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  // No stop of the recording was requested: ending the session closes the open pull and saves it.
  EXPECT_EQ(engine->status().lastSaved, file);
}

TEST_F(CableSession, TheTapHandsOnTheCablesFramesAndCloses) {
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  test::Answers<CANFrame> frames;
  test::Answers<std::optional<std::string>> opened;
  // The outcome is turned into text so that it can be compared as a whole; an empty value stands
  // for success. Capturing the completion shares the state of `opened`, so it may be called from
  // the logger thread.
  engine->openTap(frames.completion(), [done = opened.completion()](const std::optional<Error>& failure) {
    done(failure ? std::optional<std::string>(failure->what()) : std::nullopt);
  });
  EXPECT_EQ(opened.wait(), std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_TRUE(engine->canOpen());

  // One frame with a short identifier and data, and one with an extended identifier and no data,
  // so both forms and an empty payload must come through unchanged.
  const std::vector<CANFrame> sent{{1000, 0x140, false, {1, 2, 3}}, {2000, 0x18DAF110, true, {}}};
  ASSERT_TRUE(fake.sendRawFrames(sent));
  EXPECT_EQ(frames.wait(2), sent);

  engine->closeTap();
  // closeTap only asks for the close, which happens later on the engine's side, so the flag is
  // waited for before the commands are counted.
  ASSERT_TRUE(test::eventually([&] { return !engine->canOpen(); }));
  const std::vector<std::string> commands = fake.commandTexts();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "ato5 268437504 500000 0"), commands.end());
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "atc5"), 2);  // before the open, and the close
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CAN tap open on channel 5"), lines.end());
}

TEST_F(CableSession, ATapTheCableRefusesIsTold) {
  // Matches by the beginning of the command, while the refusal quotes the command in full with its
  // arguments.
  fake.on("ato5", FakeOpenport::Answer::refused(1));
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  test::Answers<std::optional<std::string>> opened;
  engine->openTap([](const CANFrame&) {}, [done = opened.completion()](const std::optional<Error>& failure) {
    done(failure ? std::optional<std::string>(failure->what()) : std::nullopt);
  });
  const std::string refusal = "Openport refused `ato5 268437504 500000 0`: J2534 error 1 (not supported)";
  // The refusal reaches the caller as the one outcome of the request, and the same text goes into
  // the diary, so both can be matched to each other.
  EXPECT_EQ(opened.wait(), std::vector<std::optional<std::string>>{refusal});
  EXPECT_FALSE(engine->canOpen());
  const std::vector<std::string> lines = diary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CAN tap failed: " + refusal), lines.end());
}

}  // namespace
}  // namespace vantrel

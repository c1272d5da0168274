// CONNECT and DISCONNECT: the session configuration made from the settings, the saved connection
// choices, the performance timer a session gets, and what DISCONNECT leaves behind.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "engine/Extremes.h"
#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"
#include "settings/SettingKeys.h"

namespace vantrel::test {
namespace {

using Phase = LoggerEngine::Phase;
using Kind = LoggerEngine::Phase::Kind;

// A path where no cable is: a real session fails at once instead of searching the machine's ports.
const std::string noCable = "openport=/nonexistent/ttyACM9\n";

// Where a test needs settings, it writes settings.txt before start(). Later changes go straight
// into state(), so that one model can be taken through several sessions.
class AppModelConnect : public AppModelFixture, public testing::Test {
 protected:
  /// CONNECT, then the main thread handles what the session posts until it is live.
  bool connectedLive() {
    connect();
    // The phase is read from the model's state and not from the engine, so a true result also
    // means that the posted status has arrived there.
    return pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30);
  }
};

TEST_F(AppModelConnect, SimulatedSessionGoesLiveAndFillsTheSupportedChannels) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  ASSERT_TRUE(connectedLive()) << model_->state().status.message;
  const AppModel::State& s = model_->state();
  EXPECT_TRUE(s.sessionSimulated);
  EXPECT_TRUE(model_->simulating());
  std::set<std::string, std::less<>> keys;
  for (const Channel& channel : s.engine->channels()) keys.insert(channel.key);
  // The expected keys come from the engine's own channel list, so this check keeps the comparison
  // below from passing on two empty sets.
  EXPECT_FALSE(keys.empty());
  EXPECT_EQ(s.supported, keys);
  EXPECT_TRUE(keys.contains("rpm"));
  // The settings name no wideband port; "sim" is filled in because the session is simulated.
  EXPECT_EQ(s.engine->config().widebandPort, std::optional<std::string>("sim"));

  // An equal channel set is not taken again: the status alone changes.
  QSignalSpy spy(model_.get(), &AppModel::changed);
  model_->handleStatus(s.status, model_->engineNumber());
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppModelConnect, SessionKindStaysAfterDisconnectButSimulatingFollowsTheSetting) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  connect();
  EXPECT_TRUE(model_->state().sessionSimulated);
  // While a session exists, simulating() answers for that session, so clearing the setting has no
  // effect on it yet. Once disconnect() has dropped the session, the setting shows through, while
  // sessionSimulated still tells what the last session was.
  state().simulate = false;
  EXPECT_TRUE(model_->simulating());
  model_->disconnect();
  EXPECT_TRUE(model_->state().sessionSimulated);
  EXPECT_FALSE(model_->simulating());
}

TEST_F(AppModelConnect, RefusalShowsOneAlertAndChangesNothing) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  const std::shared_ptr<LoggerEngine> running = connect();
  model_->connectRefusal = [] { return std::optional<std::string>("LISTEN is using the cable - stop it first."); };
  model_->connect();
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: LISTEN is using the cable - stop it first."});
  // The same pointer, still running, shows that the hook is asked before the old session is
  // stopped or replaced.
  EXPECT_EQ(model_->state().engine, running);
  EXPECT_TRUE(running->isRunning());
}

TEST_F(AppModelConnect, NoRefusalTextConnects) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  // A hook that returns an empty optional gives its consent; having a hook set is not a refusal in
  // itself.
  model_->connectRefusal = [] { return std::optional<std::string>(); };
  EXPECT_TRUE(connect());
  EXPECT_TRUE(fakes_.prompter.asked.empty());
}

TEST_F(AppModelConnect, ConnectClosesTheReplayAndBringsBackTheLiveTimer) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  const std::filesystem::path pull = dataFolder() / "pulls" / "pull-20240612-184501.csv";
  home_.folder().write(data("pulls/pull-20240612-184501.csv"), "Time (sec),RPM (rpm)\n0,3000\n");
  const std::shared_ptr<PerfMeter> live = model_->state().perf;
  state().replay = std::make_shared<ReplaySource>(pull, ParamSet::all(true, {}));
  state().replayWarnings = {ReplaySource::Warning{.start = 1, .end = 2, .key = "rpm", .rule = "rpm > 2000", .rows = 3}};
  // With a replay open, the live timer waits in livePerf while perf holds the replay's own.
  // connect() has to swap them back, or the new session would be timed by the replay's timer.
  state().livePerf = live;
  state().perf = std::make_shared<PerfMeter>(dataFolder(), "replay", 75, 0);
  state().sample = Sample{1, {{"rpm", 3000}}, true};
  // Gives the extremes a value, so that the comparison with an empty Extremes below proves that
  // connect() cleared them.
  state().ext.update({{"rpm", 3000}}, {});

  connect();
  const AppModel::State& s = model_->state();
  EXPECT_FALSE(s.replay);
  EXPECT_TRUE(s.replayWarnings.empty());
  EXPECT_EQ(s.perf, live);
  EXPECT_FALSE(s.livePerf);
  EXPECT_EQ(s.ext, Extremes());
  EXPECT_TRUE(s.engine);
}

// A CONNECT that fails before the cable talks leaves its details in the wire trace DIAG shows.
TEST_F(AppModelConnect, AFailedConnectLeavesWhatItTriedAndWhyInTheTrace) {
  writeData("settings.txt", noCable);
  start();
  connect();
  const std::string why = "NOT CONNECTED: cannot open /nonexistent/ttyACM9: No such file or directory";
  // The session fails on its own thread and its trace lines reach the model as posted events, so
  // the test has to pump until the reason turns up.
  ASSERT_TRUE(pumpUntil([&] {
    const std::vector<std::string>& trace = model_->state().trace;
    return std::find(trace.begin(), trace.end(), why) != trace.end();
  }));
  const std::vector<std::string>& trace = model_->state().trace;
  ASSERT_GE(trace.size(), 2u);
  // The attempt is logged just before its failure. Only the start of the line is compared, which
  // leaves the wideband part open.
  EXPECT_TRUE(trace[trace.size() - 2].starts_with("CONNECT - Openport /nonexistent/ttyACM9, wideband ")) << trace[trace.size() - 2];
  EXPECT_EQ(trace.back(), why);
}

TEST_F(AppModelConnect, CloseReplayWithoutAReplayChangesNothing) {
  start();
  // A sample without a replay is the trap here: a closeReplay() that cleared the display without
  // looking for a replay first would drop it.
  state().sample = Sample{1, {{"rpm", 3000}}, true};
  model_->closeReplay();
  EXPECT_TRUE(model_->state().sample);
}

// MARK: the performance timer a session gets

TEST_F(AppModelConnect, TheTimerFollowsTheSimulateSettingAndIsKeptWhileItFits) {
  writeData("settings.txt", noCable + "perf_min_throttle=60\nperf_rollout_ft=1\n");
  start();
  const std::shared_ptr<PerfMeter> first = model_->state().perf;
  // The timer is chosen during connect() itself, so it does not matter that this session soon
  // fails for want of a cable.
  connect();
  EXPECT_EQ(model_->state().perf, first) << "a real session keeps the real timer";

  state().simulate = true;
  connect();
  const std::shared_ptr<PerfMeter> simulated = model_->state().perf;
  EXPECT_NE(simulated, first);
  EXPECT_EQ(simulated->kind(), std::optional<std::string>("sim"));
  EXPECT_EQ(simulated->path(), dataFolder() / "perf-sim.txt");
  // The 60 and 1 come from settings.txt: a newly made timer has to take over the user's limits,
  // not only the simulated kind and its separate file.
  EXPECT_EQ(simulated->minThrottle(), 60.0);
  EXPECT_EQ(simulated->rolloutFt(), 1.0);
  // The session must feed the very timer the model shows; with two objects, runs timed by the
  // session would not appear on the display.
  EXPECT_EQ(model_->state().engine->config().perf, simulated);
  connect();
  // A second simulated CONNECT keeps the object, because the timer is replaced only when its kind
  // no longer fits the session.
  EXPECT_EQ(model_->state().perf, simulated);

  state().simulate = false;
  connect();
  const std::shared_ptr<PerfMeter> real = model_->state().perf;
  // The way back is checked by kind and path and not against `first`, so the test does not demand
  // that the earlier object returns.
  EXPECT_NE(real, simulated);
  EXPECT_EQ(real->kind(), std::nullopt);
  EXPECT_EQ(real->path(), dataFolder() / "perf.txt");
}

// MARK: the session configuration

struct CanIDCase {
  // Becomes part of the GoogleTest test name, so it may hold only letters and digits and must be
  // unique within the suite.
  std::string name;
  std::optional<std::string> value;  // none: no "wideband_can_id" line
  // 0 is expected both for a missing line and for text that cannot be read as an ID.
  std::uint32_t id;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// CanIDCase. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const CanIDCase& c, std::ostream* out) { *out << c.name; }

class AppModelCanID : public AppModelFixture, public testing::TestWithParam<CanIDCase> {};

TEST_P(AppModelCanID, IsReadAsHexadecimal) {
  const CanIDCase& c = GetParam();
  // Without a value the line is left out altogether, which differs from the "Empty" case, where
  // the key is present with nothing after it.
  if (c.value) writeData("settings.txt", "wideband_can_id=" + *c.value + "\n");
  EXPECT_EQ(start().makeConfig().canID, c.id);
}

// Digits are hexadecimal even without a prefix: "180" gives 0x180, which is 384. "FFFFFFFF" is the
// largest value that 32 bits hold; "100000000" needs 33 bits and gives 0 instead of wrapping or
// being cut to the maximum. A plus sign is accepted before the digits, even after the prefix, but
// a minus sign is not, and one bad character rejects the whole text.
INSTANTIATE_TEST_SUITE_P(
    Settings, AppModelCanID,
    testing::Values(CanIDCase{"Prefixed", "0x7E8", 0x7E8}, CanIDCase{"UpperCasePrefixMixedDigits", "0X7e8", 0x7E8},
                    CanIDCase{"Bare", "7e8", 0x7E8}, CanIDCase{"BareDigitsAreHexadecimal", "180", 0x180},
                    CanIDCase{"PlusSign", "+7E8", 0x7E8}, CanIDCase{"PrefixThenPlus", "0x+7e8", 0x7E8},
                    CanIDCase{"Largest", "FFFFFFFF", 0xFFFFFFFF}, CanIDCase{"OneBeyond", "100000000", 0},
                    CanIDCase{"Blank", "7 e8", 0}, CanIDCase{"LetterBeyondF", "7g8", 0},
                    CanIDCase{"PrefixAlone", "0x", 0}, CanIDCase{"Negative", "-7e8", 0}, CanIDCase{"Empty", "", 0},
                    CanIDCase{"Missing", std::nullopt, 0}),
    [](const testing::TestParamInfo<CanIDCase>& info) { return info.param.name; });

// An unset auxPort alone is ambiguous, so noAuxGauge carries the difference: true means the user
// said there is no gauge, false with no port means that the settings name none.
struct AuxPortCase {
  std::string name;
  std::optional<std::string> value;  // none: no "aux_port" line
  bool noAuxGauge;
  std::optional<std::string> auxPort;
};

void PrintTo(const AuxPortCase& c, std::ostream* out) { *out << c.name; }

class AppModelAuxPort : public AppModelFixture, public testing::TestWithParam<AuxPortCase> {};

TEST_P(AppModelAuxPort, SaysWhetherAndWhereTheOilGaugeIs) {
  const AuxPortCase& c = GetParam();
  if (c.value) writeData("settings.txt", "aux_port=" + *c.value + "\n");
  const LoggerEngine::Config config = start().makeConfig();
  EXPECT_EQ(config.noAuxGauge, c.noAuxGauge);
  EXPECT_EQ(config.auxPort, c.auxPort);
}

// The word "none" is recognised in any case and after trimming, so " None" followed by a tab
// counts. A path is trimmed too but keeps its case, and a value of blanks alone is treated like a
// missing line.
INSTANTIATE_TEST_SUITE_P(
    Settings, AppModelAuxPort,
    testing::Values(AuxPortCase{"NoneUpperCase", "NONE", true, std::nullopt},
                    AuxPortCase{"NoneWithBlanks", " None\t", true, std::nullopt},
                    AuxPortCase{"PathTrimmed", "  /dev/ttyUSB3 ", false, "/dev/ttyUSB3"},
                    AuxPortCase{"Empty", "", false, std::nullopt}, AuxPortCase{"Blanks", "   ", false, std::nullopt},
                    AuxPortCase{"Missing", std::nullopt, false, std::nullopt}),
    [](const testing::TestParamInfo<AuxPortCase>& info) { return info.param.name; });

class AppModelConfig : public AppModelFixture, public testing::Test {};

TEST_F(AppModelConfig, DefaultsWithoutSettings) {
  const LoggerEngine::Config config = start().makeConfig();
  EXPECT_FALSE(config.simulate);
  EXPECT_EQ(config.openportPath, std::nullopt);
  EXPECT_EQ(config.widebandPort, std::nullopt);
  EXPECT_EQ(config.widebandKind, "innovate");
  EXPECT_EQ(config.widebandBaud, 0);
  EXPECT_EQ(config.canFormat, "auto");
  EXPECT_EQ(config.canKbps, 0);
  EXPECT_TRUE(config.extended);
  // Compared by address: the session shares the model's own weather object and gets no copy. With
  // weather=no the pointer is null instead, as the next test shows.
  EXPECT_EQ(config.weather.get(), &model_->weather());
  EXPECT_EQ(config.pollHz, 25.0);
  EXPECT_EQ(config.pollSlowEvery, 4);
  EXPECT_TRUE(config.acceptedECUIDs.empty());
  EXPECT_EQ(config.simECUID, std::nullopt);
  EXPECT_EQ(config.simCalID, std::nullopt);
  EXPECT_TRUE(config.sensorSearch);
  EXPECT_FALSE(config.autoRecord);
  EXPECT_EQ(config.perf, model_->state().perf);
  EXPECT_EQ(config.logSet.get(), &model_->logSet());
  EXPECT_EQ(config.pullFolder, dataFolder() / "pulls");
  ASSERT_TRUE(config.definitions);
  EXPECT_TRUE(config.definitions->enabled);
  // The built-in profile is present even when the user has no definition files, so the list is not
  // empty here.
  ASSERT_EQ(config.definitions->profiles.size(), 1u);
  EXPECT_EQ(config.definitions->profiles[0], Profile::builtIn());
  EXPECT_TRUE(config.definitions->files.empty());
  EXPECT_EQ(config.definitions->atlas, bundledAtlas());
}

TEST_F(AppModelConfig, ReadsEverySetting) {
  // Each value differs from the default checked above, so a key that was not read would show up as
  // a failure.
  writeData("settings.txt",
            "simulate=yes\nopenport=/dev/ttyACM4\nwideband=AEM\nwideband_port=/dev/ttyUSB2\nwideband_baud=9600\n"
            "wideband_can_format=ecumaster\nwideband_can_kbps=500\nextended=no\nweather=no\npoll_hz=40\n"
            "poll_slow_every=8\nextended_ecu_id=A1\ncobb_ecu_id=C3\nsim_ecu_id=4B12785207\nsim_cal_id=A2WC522N\n"
            "sensor_search=no\nauto_record=yes\n");
  const LoggerEngine::Config config = start().makeConfig();
  EXPECT_TRUE(config.simulate);
  EXPECT_EQ(config.openportPath, std::optional<std::string>("/dev/ttyACM4"));
  // A port named in the settings wins over the simulated meter, even though simulate=yes.
  EXPECT_EQ(config.widebandPort, std::optional<std::string>("/dev/ttyUSB2"));
  // The kind is lowered from "AEM" to "aem", while the ECU and calibration IDs further down keep
  // their capitals.
  EXPECT_EQ(config.widebandKind, "aem");
  EXPECT_EQ(config.widebandBaud, 9600);
  EXPECT_EQ(config.canFormat, "ecumaster");
  EXPECT_EQ(config.canKbps, 500);
  EXPECT_FALSE(config.extended);
  EXPECT_EQ(config.weather, nullptr);
  EXPECT_EQ(config.pollHz, 40.0);
  EXPECT_EQ(config.pollSlowEvery, 8);
  // One setting feeds two places: extended_ecu_id fills both this list and sameLayoutECUIDs in the
  // definitions.
  EXPECT_EQ(config.acceptedECUIDs, std::vector<std::string>{"A1"});
  EXPECT_EQ(config.simECUID, std::optional<std::string>("4B12785207"));
  EXPECT_EQ(config.simCalID, std::optional<std::string>("A2WC522N"));
  EXPECT_FALSE(config.sensorSearch);
  EXPECT_TRUE(config.autoRecord);
  ASSERT_TRUE(config.definitions);
  // extended=no still hands over a definitions object; it is switched off through its flag, so a
  // null test alone would not tell.
  EXPECT_FALSE(config.definitions->enabled);
  EXPECT_EQ(config.definitions->sameLayoutECUIDs, std::vector<std::string>{"A1"});
  EXPECT_EQ(config.definitions->cobbECUIDs, std::vector<std::string>{"C3"});
}

TEST_F(AppModelConfig, SimulatedSessionWithoutAWidebandPortGetsTheSimulatedMeter) {
  // The word "none" counts as no port. A simulated session then falls back to "sim", while a real
  // one, in the next test, is left without a wideband.
  writeData("settings.txt", "simulate=yes\nwideband_port=none\n");
  EXPECT_EQ(start().makeConfig().widebandPort, std::optional<std::string>("sim"));
}

TEST_F(AppModelConfig, RealSessionWithoutAWidebandPortHasNone) {
  writeData("settings.txt", "wideband_port=none\n");
  EXPECT_EQ(start().makeConfig().widebandPort, std::nullopt);
}

TEST_F(AppModelConfig, IdListsAreTrimmedAndEmptyPiecesDropped) {
  // The first value splits into " A1", " " and "B2 "; trimming gives "A1", "" and "B2", and the
  // empty piece is dropped. The second splits into four pieces, of which only "C3" has any text.
  writeData("settings.txt", "extended_ecu_id= A1, ,B2 \ncobb_ecu_id=,C3,,\n");
  AppModel& model = start();
  EXPECT_EQ(model.makeConfig().acceptedECUIDs, (std::vector<std::string>{"A1", "B2"}));
  EXPECT_EQ(model.settingsList(SettingKeys::cobbECUID), std::vector<std::string>{"C3"});
  // Setting no value removes the key. The result must be an empty list, not a list with one empty
  // string, which would look like an ID.
  model.settings().set(std::nullopt, SettingKeys::cobbECUID);
  EXPECT_TRUE(model.settingsList(SettingKeys::cobbECUID).empty());
}

TEST_F(AppModelConfig, UnreadableNumbersTakeTheirDefaults) {
  // A value has to parse as a whole: "19200 baud" begins with a usable number, yet the rate
  // becomes the default 0 and not 19200.
  writeData("settings.txt", "poll_hz=fast\npoll_slow_every=4.5\nwideband_baud=19200 baud\n");
  const LoggerEngine::Config config = start().makeConfig();
  EXPECT_EQ(config.pollHz, 25.0);
  EXPECT_EQ(config.pollSlowEvery, 4);
  EXPECT_EQ(config.widebandBaud, 0);
}

TEST_F(AppModelConfig, ConfigurationFileNotesComeInTheOrderGearsDangerOilGauge) {
  writeData("gears.txt", "nonsense\n");
  writeData("danger.txt", "nonsense\n");
  writeData("aux-gauge.txt", "nonsense\n");
  AppModel& model = start();
  model.makeConfig();
  std::vector<std::string> files;
  for (const std::string& note : model.state().configNotes) {
    const std::string file = note.substr(0, note.find(' '));
    // A file can add several notes, so neighbours with the same first word, the file name, are
    // folded into one. If the notes of two files were mixed, a name would appear twice and the
    // comparison would fail.
    if (files.empty() || files.back() != file) files.push_back(file);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"gears.txt", "danger.txt", "aux-gauge.txt"}));
}

TEST_F(AppModelConfig, UserProfilesFollowTheBuiltInOne) {
  // This text is not even JSON, so the test also shows that a broken user profile does not stop
  // the definitions from being made.
  writeData("definitions/profiles/B.json", "not a profile");
  AppModel& model = start();
  const Definitions definitions = model.makeDefinitions();
  ASSERT_EQ(definitions.profiles.size(), 1u) << "a profile that does not decode is dropped";
  EXPECT_EQ(definitions.profiles[0], Profile::builtIn());
}

TEST(BundledAtlas, EveryThreadGetsTheOneDecodedAtlas) {
  std::vector<std::shared_ptr<const Atlas>> seen(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element. The vector has its full size before the first thread
  // starts, so the captured references stay valid, and the joins below come before any element is
  // read.
  for (auto& atlas : seen) threads.emplace_back([&atlas] { atlas = bundledAtlas(); });
  for (std::thread& thread : threads) thread.join();
  // Shared pointers compare by address, so this demands one common object and not merely equal
  // contents.
  for (const auto& atlas : seen) EXPECT_EQ(atlas, bundledAtlas());
  EXPECT_EQ(bundledAtlas(), Atlas::shipped());
}

// MARK: saving the connection choices

TEST_F(AppModelConfig, SavedChoicesEndTheFileAndTheOldWidebandKeyGoes) {
  writeData("settings.txt",
            "extended=no\nlm1=/dev/ttyUSB0\nsimulate=yes\nlm1_port=/dev/ttyUSB1\nshift_rpm=6800\nwideband=Zeitronix\n");
  AppModel& model = start();
  model.saveConnectionSettings();
  // Keys that are not connection choices keep their order at the front; the choices are taken out
  // and written again at the end in a fixed order. The old "lm1" line goes, while "lm1_port" stays
  // and supplies wideband_port, hence ttyUSB1 and not ttyUSB0. The missing openport is written as
  // "auto", and the wideband kind is lowered.
  EXPECT_EQ(readData("settings.txt"),
            "lm1_port=/dev/ttyUSB1\nshift_rpm=6800\nsimulate=yes\nopenport=auto\nwideband=zeitronix\n"
            "wideband_port=/dev/ttyUSB1\nextended=no\n");
}

TEST_F(AppModelConfig, SavedChoicesWithPortsAndNoWideband) {
  writeData("settings.txt", "openport=/dev/ttyACM2\nwideband_port=none\n");
  start().saveConnectionSettings();
  // Choices the user never made are written out with their defaults: simulate=no,
  // wideband=innovate and extended=yes. The absent wideband stays an explicit "none".
  EXPECT_EQ(readData("settings.txt"),
            "simulate=no\nopenport=/dev/ttyACM2\nwideband=innovate\nwideband_port=none\nextended=yes\n");
}

// MARK: DISCONNECT

class AppModelDisconnect : public AppModelFixture, public testing::Test {
 protected:
  // GoogleTest builds a fresh fixture for each test, so each begins with a started model whose
  // settings point at no cable. Several tests never connect and write the status they need
  // straight into state().
  AppModelDisconnect() {
    writeData("settings.txt", noCable);
    start();
  }

  // Gives the status an older saved pull and 12 rows, so a test can tell which values DISCONNECT
  // keeps and which it replaces.
  LoggerEngine::Status statusWith(Phase phase, std::string message) {
    LoggerEngine::Status status;
    status.phase = std::move(phase);
    status.message = std::move(message);
    status.lastSaved = dataFolder() / "pulls" / "pull-20240101-000000.csv";
    status.rows = 12;
    return status;
  }
};

TEST_F(AppModelDisconnect, WhileRecordingTheOpenPullBecomesTheSavedOne) {
  // The file has to exist on disk: DISCONNECT names the open pull as the saved one only then, as
  // the next test shows from the other side.
  const std::filesystem::path pull = home_.folder().write(data("pulls/pull-20240612-184501.csv"), "Time (sec)\n");
  connect();
  LoggerEngine::Status status = statusWith(Phase::live(), "ECU 4B12785207");
  status.recording = pull;
  status.recordStarted = std::chrono::system_clock::now();
  // Set after connect() and with no pumping before disconnect(), so that a status posted by the
  // session itself does not take its place.
  state().status = status;
  state().codesBusy = true;
  state().verifyBusy = true;
  state().cel = DTC::Status{};
  // One miss makes the watch differ from a new CelWatch, so the comparison below can detect that
  // it was reset.
  state().celWatch.misses = 1;

  model_->disconnect();
  const AppModel::State& s = model_->state();
  EXPECT_FALSE(s.engine);
  EXPECT_FALSE(s.sample);
  EXPECT_EQ(s.status.lastSaved, pull);
  EXPECT_EQ(s.status.recording, std::nullopt);
  EXPECT_EQ(s.status.recordStarted, std::nullopt);
  EXPECT_EQ(s.status.phase, Phase::idle());
  EXPECT_EQ(s.status.message, "Disconnected");
  // The row count survives, unlike the recording fields, which describe something that has ended.
  EXPECT_EQ(s.status.rows, 12);
  EXPECT_FALSE(s.codesBusy);
  EXPECT_FALSE(s.verifyBusy);
  EXPECT_EQ(s.cel, std::nullopt);
  EXPECT_EQ(s.celWatch, CelWatch());
  EXPECT_FALSE(model_->recording());
}

TEST_F(AppModelDisconnect, APullWithoutAFileIsNotClaimedAsSaved) {
  LoggerEngine::Status status = statusWith(Phase::live(), "ECU 4B12785207");
  // No file is written at this path, so lastSaved must keep the older pull. There is no session
  // either: disconnect() tidies the status even without an engine.
  status.recording = dataFolder() / "pulls" / "pull-20240612-184501.csv";
  state().status = status;
  model_->disconnect();
  EXPECT_EQ(model_->state().status.lastSaved, dataFolder() / "pulls" / "pull-20240101-000000.csv");
  EXPECT_EQ(model_->state().status.recording, std::nullopt);
  EXPECT_EQ(model_->state().status.message, "Disconnected");
}

TEST_F(AppModelDisconnect, ConnectingBecomesIdle) {
  state().status = statusWith(Phase::connecting(), "Looking for the Openport\u2026");
  model_->disconnect();
  EXPECT_EQ(model_->state().status.phase, Phase::idle());
  EXPECT_EQ(model_->state().status.message, "Disconnected");
}

TEST_F(AppModelDisconnect, AFailureKeepsItsPhaseAndMessage) {
  // The phase and message of a failure tell the user why there is no connection; replacing them
  // with "Disconnected" would lose the reason.
  state().status = statusWith(Phase::failed("No Openport found"), "NOT CONNECTED: No Openport found");
  model_->disconnect();
  EXPECT_EQ(model_->state().status.phase, Phase::failed("No Openport found"));
  EXPECT_EQ(model_->state().status.message, "NOT CONNECTED: No Openport found");
}

// The stopped session's own rate of 0 never reaches the model, so DISCONNECT clears the rate: a
// replay or the next session must not show the rate of one that has ended.
TEST_F(AppModelDisconnect, TheEndedSessionsPollRateGoesWithIt) {
  const Phase phases[] = {Phase::live(), Phase::connecting(), Phase::failed("No Openport found"), Phase::idle()};
  for (const Phase& phase : phases) {
    LoggerEngine::Status status = statusWith(phase, "ECU 4B12785207");
    status.hz = 24.02;
    // Written anew on each pass, because the disconnect() of the pass before has already changed
    // the status.
    state().status = status;
    model_->disconnect();
    // Holds for a failure as well, although its phase and message are kept. The phase's number is
    // printed to tell which pass failed.
    EXPECT_EQ(model_->state().status.hz, 0) << static_cast<int>(phase.kind);
  }
}

TEST_F(AppModelDisconnect, StopsTheSessionAfterTheHook) {
  // A session without a cable may end on its own before the disconnect, however briefly it lives
  // on a slow machine; the simulated car's runs until it is stopped.
  state().simulate = true;
  // This pointer keeps the engine alive after the model has let go of it, so that isRunning() can
  // still be asked afterwards.
  const std::shared_ptr<LoggerEngine> engine = connect();
  // Records both how often the hook runs and what it sees: one entry of true means a single call,
  // made before the session was stopped.
  std::vector<bool> runningAtHook;
  model_->beforeDisconnect = [&] { runningAtHook.push_back(engine->isRunning()); };
  model_->disconnect();
  EXPECT_EQ(runningAtHook, std::vector<bool>{true});
  EXPECT_FALSE(engine->isRunning());
  model_->disconnect();
  EXPECT_EQ(runningAtHook.size(), 1u) << "no session, no hook";
}

}  // namespace
}  // namespace vantrel::test

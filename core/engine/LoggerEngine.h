#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "danger/DangerRule.h"
#include "definitions/Definitions.h"
#include "definitions/RomFingerprint.h"
#include "engine/Extremes.h"
#include "engine/PullNote.h"
#include "engine/Sample.h"
#include "gps/GpsFreshness.h"
#include "link/CANFrame.h"
#include "link/TwinCheck.h"
#include "link/Verify.h"
#include "meters/WidebandKind.h"
#include "platform/Error.h"
#include "platform/SerialQueue.h"
#include "settings/AuxChannel.h"
#include "settings/Channel.h"
#include "settings/Gears.h"
#include "settings/ParamDef.h"
#include "settings/SettingKey.h"

namespace vantrel {

class AFRSource;
class AmbientWeather;
class ECUSession;
class GpsSource;
class LogSet;
class OpenPort;
class PerfMeter;
class PullWriter;
class SimEngine;
class WidebandDevice;

/// The logging engine: one session with the car on a thread of its own ("logger"). The session
/// claims the cable, finds and opens the Openport (or the simulated cable), checks the battery,
/// opens the SSM2 session, the wideband and the oil gauge, goes live and runs the poll cycle until
/// it is stopped or the cable is lost; then it tears the session down and lets go of the cable.
/// Next to it the sensor search ("sensor search") listens on the other USB serial ports for a
/// meter that was not heard where the settings put it.
///
/// A session is started with a `Config` and publishes its `Status`; both are plain values. The
/// engine also keeps the process's diary, "session.log" in the data folder (`log`, `trace`), and
/// the process-wide cable lock that keeps two sessions off one cable.
///
/// Engines are shared-owned (`make`); each CONNECT makes a new one. The logger thread keeps its
/// engine alive until its teardown has ended, so dropping the last outside reference never cuts a
/// session short, and destroying an engine never leaves a joinable thread behind.
///
/// Threads: `start`, `stop`, `wait` and the readers may be called from any thread. Everything that
/// talks to the cable, the ECU or a meter runs on the logger thread; the engine lock is held only
/// for short hand-overs, never while a device is used or a callback runs.
class LoggerEngine : public std::enable_shared_from_this<LoggerEngine> {
 public:
  /// The choices a session is started with. Made without arguments it has the defaults below; the
  /// application overwrites most of them from the settings.
  struct Config {
    Config();

    /// The session talks to the simulated cable and ECU instead of a real Openport.
    bool simulate = false;
    /// Device path of the Openport; none: the cable is looked for.
    std::optional<std::string> openportPath;
    /// Device path of the serial wideband, or of the slcan adapter of a CAN wideband; none: no wideband.
    std::optional<std::string> widebandPort;
    /// The wideband's kind key: a serial meter kind or a CAN kind.
    std::string widebandKind = "innovate";
    /// Serial speed of the wideband; 0 when not set.
    int widebandBaud = 0;
    /// Frame format of a CAN wideband.
    std::string canFormat = "auto";
    /// CAN bit rate of a CAN wideband in kbit/s; 0 when not set.
    int canKbps = 0;
    /// CAN identifier of a CAN wideband's frames; 0 when not set.
    std::uint32_t canID = 0;
    /// The oil gauge's channels decoded from the Innovate chain's aux words: the mapping in force.
    std::vector<AuxChannel> aux;
    /// Word offset added to each aux channel's word when decoding.
    int auxOffset = 0;
    /// The weather client that gives density altitude; none without one.
    std::shared_ptr<AmbientWeather> weather;
    /// Car-specific (extended) parameters are wanted.
    bool extended = true;
    /// Gearing for the calculated gear.
    Gears gears = Gears::standard();
    /// Folder the pulls are written to: the data folder's "pulls" when the config is made.
    std::filesystem::path pullFolder;
    /// Danger rules applied every cycle: the built-in ones.
    std::vector<DangerRule> rules;
    /// The user's custom parameters, read in addition to the picked ones.
    std::vector<ParamDef> runtime;
    /// Further ECU ids the user declares to have the car-specific layout.
    std::vector<std::string> acceptedECUIDs;
    /// The inputs of the per-connection pick of car-specific channels; none: the engine makes its own.
    std::optional<Definitions> definitions;
    /// Window of the plausibility check, seconds.
    double sanityWindow = 5.0;
    /// ECU id the simulator reports (ten hexadecimal digits).
    std::optional<std::string> simECUID;
    /// Calibration id the simulator reports.
    std::optional<std::string> simCalID;
    /// Serial device path of the oil gauge when it has a port of its own.
    std::optional<std::string> auxPort;
    /// There is no oil gauge at all.
    bool noAuxGauge = false;
    /// Run the sensor search when a session connects.
    bool sensorSearch = true;
    /// The performance timer fed with every sample; none without one.
    std::shared_ptr<PerfMeter> perf;
    /// The choice of logged columns; none without one.
    std::shared_ptr<LogSet> logSet;
    /// Poll cycles a second; 0 or less: no pacing, cycles run back to back.
    double pollHz = 25.0;
    /// Channel keys read in the slow tier: the built-in ones.
    std::vector<std::string> slowKeys;
    /// The slow tier is read on every this many polls.
    int pollSlowEvery = 4;
    /// Start recording as soon as the poll loop starts (real sessions only).
    bool autoRecord = false;
  };

  /// Where the session is. Two failed phases are equal when their messages are.
  struct Phase {
    enum class Kind { failed, idle, connecting, live };

    Kind kind = Kind::idle;
    std::string message;  ///< why the session failed; empty in every other phase

    static Phase failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static Phase idle() { return {Kind::idle, {}}; }
    static Phase connecting() { return {Kind::connecting, {}}; }
    static Phase live() { return {Kind::live, {}}; }

    bool operator==(const Phase&) const = default;
  };

  /// What the engine publishes about its session. The engine changes it under its lock only and
  /// publishes copies.
  struct Status {
    /// Where the session is.
    Phase phase;
    /// The one-line status shown to the user.
    std::string message;
    /// The Openport's firmware text.
    std::string firmware;
    /// The ECU id from the SSM2 init reply as ten hexadecimal digits, or "?" when the reply is too short.
    std::string ecuID;
    /// Battery volts read on OBD pin 16 at connect.
    std::optional<double> volts;
    /// Rows a second, measured over the last 32 samples.
    double hz = 0;
    /// The pull being written.
    std::optional<std::filesystem::path> recording;
    /// When the current recording began (wall clock).
    std::optional<std::chrono::system_clock::time_point> recordStarted;
    /// The last pull that was closed.
    std::optional<std::filesystem::path> lastSaved;
    /// Rows of the current (or last closed) pull.
    long rows = 0;
    /// Status text of the wideband's latest reading; none without a wideband.
    std::optional<std::string> afrStatus;
    /// Meter name of the wideband's latest reading.
    std::optional<std::string> afrName;
    /// Names of the parameters the ECU does not support.
    std::vector<std::string> unsupported;
    /// At least one polled parameter has no capability bit (a car-specific RAM parameter).
    bool extended = false;
    /// The ECU session's note on car-specific parameters.
    std::optional<std::string> extendedNote;
    /// ECU id, calibration id and CVN of the car.
    std::optional<RomFingerprint> fingerprint;
    /// The pick's ROM kind: "cobb", "patch", "stock" or "unknown"; empty without a pick.
    std::string romKind;
    /// The pick's one-line summary of the car-specific channels.
    std::string carChannels;
    /// The pick's sources: definitions source name to channel count.
    std::map<std::string, int> definitionSources;
    /// The pick's calibration profile.
    std::optional<std::string> calibrationProfile;
    /// The pick's unconfirmed channels.
    std::vector<std::string> unconfirmed;
    /// One text per channel the plausibility check switched off: its name, ": " and the reason.
    std::vector<std::string> switchedOff;
    /// ECU replies of the wrong length the cable dropped.
    long discardedReplies = 0;
    /// The verdict of the twin check once it settled.
    std::optional<std::string> twinVerdict;
    /// The twin check found a disagreement.
    bool twinDisagrees = false;
    /// The no-data text while ECU reads fail.
    std::optional<std::string> lastError;
    /// Why recording failed to start or had to stop.
    std::optional<std::string> recordFault;
    /// The last pull's note could not be finished: the line traced about it, which names the note.
    std::optional<std::string> noteFault;
  };

  class NotConnected;
  class BadWideband;

  /// What a record request came to: the pull's file (none when no pull was opened, or the one that
  /// ended had no rows), or the error that kept the recording from starting.
  struct RecordResult {
    std::optional<std::filesystem::path> file;
    std::optional<Error> error;

    bool ok() const { return !error; }
  };

  /// The rows of a VERIFY run, or its error.
  struct VerifyResult {
    std::vector<Verify::Row> rows;
    std::optional<Error> error;

    bool ok() const { return !error; }
  };

  /// Copies of the latest sample and of the extremes, taken together.
  struct Snapshot {
    std::optional<Sample> latest;  ///< none before the first cycle and after the session
    Extremes extremes;
  };

  /// Given the outcome of a record request, on the logger thread (or at once on the caller's
  /// thread when no session runs).
  using RecordCompletion = std::function<void(const RecordResult& result)>;
  /// Given the outcome of a VERIFY run, like a record completion.
  using VerifyCompletion = std::function<void(const VerifyResult& result)>;
  /// Work on the cable, run on the logger thread between two ECU reads with the session's cable.
  /// A job that cannot run because no session is live (none runs when it is submitted, or the
  /// session ends before its turn) is called once with no cable: its `NotConnected` outcome.
  using Job = std::function<void(OpenPort* cable)>;
  /// Given each frame of an open raw CAN tap, on the cable's reader thread.
  using FrameHandler = std::function<void(const CANFrame& frame)>;
  /// Told how an open request of the tap ended, on the logger thread: none once it is open, else
  /// the error (`NotConnected` when the session ended before the tap's turn).
  using TapCallback = std::function<void(const std::optional<Error>& failure)>;

  /// Given every cycle's sample, on the logger thread.
  using SampleCallback = std::function<void(const Sample& sample)>;
  /// Given a copy of the status each time the engine publishes it, on the logger thread.
  using StatusCallback = std::function<void(const Status& status)>;
  /// Given the line of each CONNECT and, when the session fails, the line that says why; each line
  /// of the cable's wire trace while the engine connects (and later runs jobs); and a line for each
  /// pull that could not start or ended on a write failure. On the logger thread.
  using TraceCallback = std::function<void(const std::string& line)>;
  /// Given the settings key to save it under and the device path a meter was found on, on the
  /// "sensor search" thread.
  using PortFoundCallback = std::function<void(const SettingKey& key, const std::string& path)>;

  /// The diary's file name in the data folder.
  static constexpr std::string_view sessionLogName = "session.log";

  // Texts the session shows.
  static constexpr std::string_view waitingText = "Waiting for the last session to let go of the cable…";
  static constexpr std::string_view lookingText = "Looking for the Openport…";
  static constexpr std::string_view simulatedText = "SIMULATED ECU - no vehicle attached";
  static constexpr std::string_view droppedText = "The Openport dropped off USB - check its cable, then press CONNECT";
  static constexpr std::string_view stoppedText = "Stopped";

  /// Under this battery voltage the cable runs on USB power alone and the car is not reachable.
  static constexpr double minVolts = 6.0;
  /// The pause between ECU reads while they fail, in seconds.
  static constexpr double retrySeconds = 0.25;
  /// Cycles late by up to this many seconds are made good by shorter pauses; a session further
  /// behind starts its pacing afresh.
  static constexpr double catchUpSeconds = 0.25;
  /// The rate is measured over this many samples.
  static constexpr std::size_t rateSamples = 32;
  /// The periodic status is published at most once per this many seconds of sample time.
  static constexpr double publishSeconds = 0.25;

  /// A new engine for one session; nothing runs until `start`.
  static std::shared_ptr<LoggerEngine> make(Config config);

  /// Joins the logger thread, which has ended by then (it owns the engine while it runs); when
  /// the logger thread itself lets go of the engine last, the thread is detached on its way out.
  ~LoggerEngine();

  LoggerEngine(const LoggerEngine&) = delete;
  LoggerEngine& operator=(const LoggerEngine&) = delete;

  /// The configuration, fixed for the engine's life.
  const Config& config() const { return config_; }

  // Callbacks and settings, set before `start` and not changed afterwards.

  void setOnSample(SampleCallback callback) { onSample_ = std::move(callback); }
  void setOnStatus(StatusCallback callback) { onStatus_ = std::move(callback); }
  void setOnTrace(TraceCallback callback) { onTrace_ = std::move(callback); }
  void setOnPortFound(PortFoundCallback callback) { onPortFound_ = std::move(callback); }
  /// How long the simulated ECU takes to answer, for a simulated session; the simulator's own
  /// delay until set. The headless session tool and the benchmarks set it to 0.
  void setSimulatorReplyDelay(double seconds) { simReplyDelay_ = seconds; }

  // The session

  /// Starts the session on a new "logger" thread; does nothing while the session is wanted already.
  void start();

  /// Asks the session to end and returns at once; the logger thread tears the session down at its
  /// next check.
  void stop();

  /// Waits up to `timeout` seconds for the end of the teardown and of the closing of the pulls it
  /// ended; true once both have ended (and from then on at once), false on time-out.
  bool wait(double timeout);

  /// Waits up to `timeout` seconds until no pull is open or being closed; true then, false on
  /// time-out. After `stop` this is the end of the pull the session had open: its file closed, its
  /// note finished, its status published and its "saved" line written. True at once when no pull
  /// is open.
  bool waitForPull(double timeout);

  /// Whether the session is wanted: from `start` until `stop` or the end of the teardown.
  bool isRunning() const;

  // Readers for other threads: copies taken under the engine lock.

  /// The current status.
  Status status() const;
  /// The session's channel catalogue; empty until the session is live.
  std::vector<Channel> channels() const;
  /// The parameters the session polls; empty until the session is live.
  std::vector<ParamDef> params() const;
  /// The simulated ECU of a simulated session, once its cable is made; none otherwise.
  std::shared_ptr<SimEngine> sim() const;
  /// The session's wideband; none without one.
  std::shared_ptr<AFRSource> wideband() const;

  /// The GPS source the poll cycle reads from its next cycle on; none for no GPS. Any thread.
  void setGps(std::shared_ptr<GpsSource> gps);

  // Requests for the logger thread. Any thread; each returns at once. Requests made while the
  // session connects wait for its first cycle. A request to an engine whose session is not wanted
  // (never started, stopped, or ended) is answered at once on the caller's thread with
  // `NotConnected`; one still queued when the session ends is answered with it by the teardown,
  // so every completion is called exactly once.

  /// Asks the next cycle to start recording (`on`: the open pull's file when one is open already)
  /// or to stop it. The last request before a cycle wins; every completion given since the last
  /// cycle gets its outcome. A start is answered once the pull's first row is in its file (a file
  /// that cannot be made or given its header fails the start, and is removed), or at the end of a
  /// cycle that read no row, with the open pull's file.
  void setRecord(bool on, RecordCompletion completion = nullptr);

  /// A pull is open.
  bool isRecording() const;

  /// Forgets every minimum, maximum and held danger flag.
  void resetExtremes();

  /// The latest sample and the extremes, copied under one hold of the engine lock.
  Snapshot snapshot() const;

  /// Asks the next cycle to run VERIFY. A completion still waiting is replaced and never called.
  void requestVerify(VerifyCompletion completion);

  /// Queues `job` for the next cycle; jobs run in the order submitted, with the cable's wire trace
  /// going to the trace callback.
  void submit(Job job);

  /// Opens LISTEN's raw CAN tap on the session's cable at 500 kbit/s in the next cycle; its frames
  /// then reach `onFrame` and `canOpen` turns true. `onOpened` hears how the open ended. Throws
  /// `NotConnected` when no session is wanted.
  void openTap(FrameHandler onFrame, TapCallback onOpened = nullptr);

  /// Closes the raw CAN tap in the next cycle. Never fails; without a session there is no tap.
  void closeTap();

  /// A raw CAN tap opened by this engine is open on its cable.
  bool canOpen() const;

  // Operations of the engine type

  /// The five bytes of an ECU id written as exactly ten hexadecimal digits (either case), blanks
  /// and line ends around them ignored; none for anything else.
  static std::optional<std::array<std::uint8_t, 5>> parseECUID(std::string_view text);

  /// Opens the wideband on `port` as `config` describes it: the simulated LM-1 over `sim` (or a
  /// simulated ECU of its own) for a simulated session; for the kind "can" (in any letter case) a
  /// CAN wideband read through the slcan adapter on `port`, its reader thread running; else the
  /// serial meter of the configured kind. Throws the serial port's `LinkError`, or `BadWideband`
  /// for a kind this build does not know or a port that is no slcan adapter.
  static std::shared_ptr<AFRSource> startWideband(const std::string& port, const Config& config,
                                                  std::shared_ptr<SimEngine> sim);

  /// Opens the Innovate oil gauge on a serial port of its own (19200 baud). Throws `LinkError`.
  static std::shared_ptr<WidebandDevice> startOilGauge(const std::string& port);

  // The diary and the cable lock

  /// Appends one stamped line to "session.log" in the data folder, but only while the most recent
  /// session is a real one (see `setTraceToFile`). Any thread; lines never interleave. Never fails:
  /// a line that cannot be written is lost.
  static void log(std::string_view message);

  /// `log`, offered to the rest of the program (LISTEN, trouble codes, the application).
  static void trace(std::string_view message);

  /// The switch of `log`: on when the program starts; each session's thread body sets it to the
  /// opposite of its configuration's `simulate`, so simulated sessions keep the diary clean. It
  /// keeps the value of the most recent session after that session ends.
  static void setTraceToFile(bool on);

  /// One lock for the whole process, shared by every engine. A session holds it from the moment its
  /// thread body obtains it to the end of its teardown, so a new session never uses the cable
  /// before the previous one has reset it and closed its port. Nothing else takes it.
  static std::mutex& cableLock();

 private:
  struct Token {};
  struct PollState;

 public:
  /// Use `make`.
  LoggerEngine(Token, Config config);

 private:
  // Connect and teardown (LoggerEngineConnect.cpp)

  /// The body of the logger thread: connect, poll loop, teardown.
  void run();
  /// Steps of the connect that can fail; each failure is thrown with its text for the user.
  void connect(std::shared_ptr<OpenPort>& cable);
  std::shared_ptr<OpenPort> openCable();
  std::shared_ptr<OpenPort> openRealCable();
  std::shared_ptr<OpenPort> openSimulatedCable();
  /// Opens the configured oil gauge on its own port, tracing rather than failing.
  void openOilGauge();
  /// Fills the status of the live session.
  void publishLive(const std::string& ecuID);
  /// Writes "NOT CONNECTED: " + `text` to the diary and the trace, and publishes the failed phase.
  void fail(const std::string& text);
  /// Writes a line to the diary and to the trace: the CONNECT and why a session failed, so that one
  /// that fails before the cable talks still shows on screen what it tried and why.
  void logAndTrace(const std::string& line) const;
  /// What a session ended by `error` tells the person: `droppedText` when the cable's link went
  /// away, at whatever step; else the error's own text.
  static std::string failureText(const std::exception& error);
  /// Ends the session: resets and closes `cable` (the session's own when there is one), stops the
  /// meters, publishes the final phase and lets go of the cable lock.
  void teardown(std::shared_ptr<OpenPort> cable, std::unique_lock<std::mutex>& cableHold);

  // The sensor search (LoggerEngineMeters.cpp)

  /// Starts the "sensor search" thread when there is a wideband or an oil gauge to look for.
  void startSensorSearch();
  /// The search's body: passes over the USB serial ports until nothing is wanted any more or the
  /// search is to end. `kind` is the wideband to look for (none: the oil gauge only); `excluded`
  /// the ports the session holds or was told to use.
  void sensorSearch(std::optional<WidebandKind> kind, const std::set<std::string>& excluded);
  /// Listens for an oil gauge on `candidates` and takes over the first one heard.
  void findOilGauge(const std::vector<std::string>& candidates);
  /// Listens for a wideband of `kind` on `candidates` and takes over the first one heard.
  void findWideband(const WidebandKind& kind, const std::vector<std::string>& candidates);
  /// Under the engine lock: the session runs and its teardown has not ended the search.
  bool searchGoesOn() const;
  /// Sleeps up to `seconds`, waking when the search is to end; false then.
  bool searchSleep(double seconds);
  /// How the trace names a meter the search heard, and the settings key its port is saved under.
  struct Found {
    std::string heard;  ///< "the wideband"
    std::string name;   ///< "the Innovate wideband"
    SettingKey key;     ///< "wideband_port"
  };
  /// Opens the meter heard on `port` with `open` and, while the search goes on, puts it in `slot`
  /// and stops the one it replaces (else stops the new one); traces the outcome and tells
  /// `onPortFound`.
  template <typename Source>
  void takeOver(std::shared_ptr<Source>& slot, const std::function<std::shared_ptr<Source>()>& open,
                const std::string& port, const Found& found);
  /// Ends the search and waits a bounded time for its thread, so no port of the search stays open
  /// past the teardown and nothing is installed after it.
  void endSensorSearch();

  // The poll loop (LoggerEnginePoll.cpp)

  /// Polls until the session is stopped or the cable is lost.
  void pollLoop();
  /// One cycle after a good ECU read: everything from the plausibility check to the rate.
  void completeCycle(PollState& state, ChannelValues values, double now, const std::shared_ptr<GpsSource>& gps);
  /// A failed ECU read; false when the loop must end (the cable is gone, or the session stopped).
  bool readFailed(PollState& state, const std::exception& error);

  /// A copy of a field the engine lock guards, taken under it.
  template <typename T>
  T guarded(const T& field) const {
    std::lock_guard guard(lock_);
    return field;
  }

  // Recording (LoggerEngineRecording.cpp)

  /// Opens a pull of the session's columns, or gives the open one's file. A pull opens only with
  /// the rooms of its note's writes kept on the disk: where they cannot be, the start fails.
  RecordResult startRecording();
  /// Ends the open pull; its file is closed and its note finished off the logger thread
  /// (`closePull`). The pull's file, or none when no pull was open or it ended without a row.
  /// Never fails.
  RecordResult stopRecording();
  /// What the open pull's note is made with: the session's facts and the lines asked at each write.
  struct NoteFacts;
  NoteFacts noteFacts(const ECUSession& session);
  /// The rooms of the writes of the note of a pull of `csv` started at `pressed`.
  PullNote::Rooms keepNoteRooms(const std::filesystem::path& csv, std::chrono::system_clock::time_point pressed);
  /// The note of the open pull, whose file exists; it takes the rooms kept at the start.
  std::unique_ptr<PullNote> makeNote(const PullWriter& writer, const ECUSession& session);
  /// Writes the cycle's sample to `writer`, the open pull, and to its note; ends the recording
  /// when the pull can no longer be written.
  void recordSample(PullWriter& writer, const Sample& sample);
  /// Publishes that the recording of `writer`, taken from the engine already, has ended, with the
  /// rows it wrote and `fault` when there is one.
  void publishEnd(const PullWriter& writer, const std::optional<std::string>& fault);
  /// A pull on its way to the disk, off the logger thread.
  struct ClosingPull;
  /// Ends the recording of `writer`, taken from the engine already, whose file was made: publishes
  /// the end at once and closes the file and finishes its note on the "pull closing" queue, so the
  /// poll cycle never waits for the disk. `reason`: why it stopped by itself; none when asked to.
  void closePull(std::unique_ptr<PullWriter> writer, std::optional<std::string> reason);
  /// On the "pull closing" queue: closes the pull's file, finishes its note with the reason for
  /// its end, publishes it as the last saved pull and says so in the diary.
  void finishClosing(ClosingPull& closing);
  /// Takes the open pull from the engine to close it; none when none is open. Until `pullClosed`,
  /// the pull counts as being closed for `waitForPull`.
  std::unique_ptr<PullWriter> takeWriter();
  /// A pull taken by `takeWriter` is closed, with everything its closing writes.
  void pullClosed();
  /// Answers `completions` with `result`, or keeps them until the pull that was just opened has
  /// its first row in its file.
  void answerRecord(const RecordResult& result, std::vector<RecordCompletion> completions);
  /// Answers the start requests kept for the open pull's first row.
  void answerStarts(const RecordResult& result);
  /// A cycle that gave no row: the start requests kept for one hear of the open pull now, as the
  /// row may be long in coming while the ECU is silent.
  void answerStartsWithoutRow();
  /// Takes back the open pull, whose file could not be made or written before its first row: the
  /// file is removed and the start fails.
  void abandonStart();
  /// A start that failed for `cause`: traced, kept in the status as the record fault, with the
  /// last saved pull as it was, and given to the start requests.
  RecordResult failStart(const std::string& cause);

  // Requests (LoggerEngineRequests.cpp)

  /// Serves what other threads queued since the last cycle: the record request, the jobs and
  /// VERIFY. Gives the GPS source the cycle reads.
  std::shared_ptr<GpsSource> serveRequests();
  /// Takes every request still queued, clearing the tap and the session's `running` with the same
  /// hold, and answers them with `NotConnected`.
  void answerUnserved();
  /// Runs `work` with the cable's wire trace going to the trace callback.
  void traced(const std::function<void(OpenPort& cable)>& work);
  /// Puts a record fault in the trace too: the footer that shows it may be too narrow to tell it
  /// whole, and the trace keeps it after the next pull clears it.
  void traceRecordFault(const std::string& fault) const;

  /// Changes the status under the engine lock with `change` and publishes a copy.
  void publish(const std::function<void(Status& status)>& change);
  /// Sleeps `seconds`, waking early when the session is stopped.
  void pause(double seconds);

  const Config config_;
  SampleCallback onSample_;
  StatusCallback onStatus_;
  TraceCallback onTrace_;
  PortFoundCallback onPortFound_;
  std::optional<double> simReplyDelay_;

  mutable std::mutex lock_;  // the engine lock
  std::mutex publishOrder_;  // held by `publish`, so copies of the status leave in the order taken
  std::condition_variable changed_;  // `running_` went off, `finished_` on or a pull was closed
  bool running_ = false;
  bool finished_ = false;
  int closingPulls_ = 0;  // pulls taken from `writer_` and not closed yet
  Status status_;
  std::vector<Channel> channels_;
  std::vector<ParamDef> params_;
  std::shared_ptr<SimEngine> sim_;
  std::shared_ptr<GpsSource> gps_;
  std::shared_ptr<AFRSource> wideband_;
  std::shared_ptr<WidebandDevice> auxDevice_;
  std::optional<Sample> latest_;
  Extremes extremes_;
  std::vector<std::string> switchedOffLines_;
  std::unique_ptr<PullWriter> writer_;  // the open pull
  std::optional<std::chrono::system_clock::time_point> recordPressed_;
  std::optional<bool> wantRecord_;
  std::vector<RecordCompletion> recordDone_;
  VerifyCompletion pendingVerify_;
  std::vector<Job> jobs_;
  bool canOpen_ = false;

  // The logger thread's own: never touched by another thread while the session runs.
  std::unique_ptr<ECUSession> session_;
  std::unique_ptr<PullNote> note_;  // the open pull's, from its first row on
  std::optional<PullNote::Rooms> noteRooms_;  // for the open pull's note's writes, till the note takes them
  std::vector<RecordCompletion> startAnswers_;  // start requests waiting for the pull's first row
  long rowsBeforeStart_ = 0;                    // the last saved pull's rows, for a start that fails
  std::optional<TwinCheck> twin_;
  std::optional<std::string> openportPath_;
  GpsFreshness gpsFresh_;
  double t0_ = 0;

  // The sensor search's: the flags under the engine lock.
  bool searchEnded_ = false;  // the teardown ended the search
  bool searchDone_ = false;   // the search's body has returned
  std::thread searchThread_;

  std::thread thread_;

  // Last, so that it stops first: its work holds the engine, so none is left when it does.
  SerialQueue closer_{"pull closing"};  // closes the pulls the logger thread let go of
};

/// No session runs: given to a tap request, and to every VERIFY and record completion still
/// pending when a session ends.
class LoggerEngine::NotConnected : public Error {
 public:
  NotConnected() : Error("not connected to the car") {}
};

/// The configured wideband cannot be used (a meter kind nobody knows, a port that is no slcan
/// adapter); the session fails with this text.
class LoggerEngine::BadWideband : public Error {
 public:
  explicit BadWideband(const std::string& description) : Error(description) {}

  std::string description() const { return what(); }
};

}  // namespace vantrel

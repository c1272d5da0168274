#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "danger/DangerRule.h"
#include "danger/GaugeLag.h"
#include "definitions/Atlas.h"
#include "definitions/Definitions.h"
#include "definitions/Profile.h"
#include "definitions/RomFinder.h"
#include "definitions/RomImage.h"
#include "engine/CelWatch.h"
#include "engine/Extremes.h"
#include "engine/LoggerEngine.h"
#include "engine/RamHunt.h"
#include "engine/Sample.h"
#include "gps/DragyGPS.h"
#include "gps/PerfMeter.h"
#include "link/DTC.h"
#include "link/Verify.h"
#include "meters/EngineRunTime.h"
#include "meters/WidebandScan.h"
#include "model/ChannelPickerRow.h"
#include "model/ChannelTitle.h"
#include "model/FooterText.h"
#include "model/LayoutFile.h"
#include "model/PageSpec.h"
#include "model/PagesFile.h"
#include "model/StatusLine.h"
#include "model/TileState.h"
#include "model/WebDashboard.h"
#include "platform/PendingWork.h"
#include "replay/ReplaySource.h"
#include "settings/AuxGauge.h"
#include "settings/Gears.h"
#include "settings/Settings.h"

namespace vantrel {

class AmbientWeather;
class Clipboard;
class Clock;
class DesktopOpener;
class FilePicker;
class GpsSource;
class LogSet;
class MainExecutor;
class OpenPort;
class PostGate;
class Prompter;

namespace test {
struct AppModelProbe;
}

/// A settings value written in hexadecimal, with or without "0x" (either case): "7e8", "0x7E8" and
/// "+7E8" are 0x7E8, "180" is 0x180. None for anything else (blanks, other letters, over FFFFFFFF).
std::optional<std::uint32_t> parseIntegerSetting(std::string_view text);

/// The calibration atlas shipped as the resource "atlas.json", decoded once per process on first
/// use from any thread; null when the resource is missing or unreadable.
std::shared_ptr<const Atlas> bundledAtlas();

/// The one object through which every logger view, the menus, the keys and the phone dashboard see
/// and drive the datalogger. It holds the user's connection choices from "settings.txt", the state
/// the logging engine publishes, the display state the 66 ms tick refreshes and the state of every
/// logger feature. Main thread only.
///
/// The tracked state is `state()`: views read it and redraw on `changed`, which names the aspects
/// that really changed (a write of an equal value signals nothing). The services the model merely
/// holds (`settings`, `logSet`, `dashboard`, `weather`, the two hooks) never signal.
class AppModel final : public QObject {
  Q_OBJECT

 public:
  /// What is shown over the board; `logView` carries the pull it shows.
  struct Panel {
    enum class Kind { logView, none, logs, diag, codes, logColumns };
    Kind kind = Kind::none;
    std::filesystem::path pull;  ///< only for `logView`

    bool operator==(const Panel&) const = default;
  };

  enum class GpsLight { off, looking, connected };

  /// The groups of tracked state that `changed` names.
  enum class Aspect : unsigned {
    connection = 1u << 0,   ///< simulate, ports, wideband kind, extended, shift speed, engine
    status = 1u << 1,       ///< status, supported channels
    display = 1u << 2,      ///< sample, extremes, flash phase, tick count, performance copy
    verify = 1u << 3,       ///< VERIFY rows, busy, error
    board = 1u << 4,        ///< tile order, user pages, page shown, panel, logged-column version
    replay = 1u << 5,       ///< replay rules, run time, lag, error, position and controls, parked timer
    perf = 1u << 6,         ///< the performance timer in use
    switches = 1u << 7,     ///< GPS source and lamp, standalone density altitude, phone dashboard switch
    codes = 1u << 8,        ///< trouble codes, check-engine state and watch
    definitions = 1u << 9,  ///< ROM image analysis, definitions status, Accessport copy
    hunt = 1u << 10,        ///< RAM value hunt
    scan = 1u << 11,        ///< wideband scan
    notes = 1u << 12,       ///< configuration notes
    trace = 1u << 13,       ///< the wire trace: a line at a time, so only its box follows it
  };
  Q_DECLARE_FLAGS(Aspects, Aspect)
  /// Whether a change of `aspects` is more than new wire-trace lines: what the views that follow
  /// every change but never show the trace ask, as a line can come every millisecond.
  static bool beyondTrace(Aspects aspects) { return (aspects & ~Aspects(Aspect::trace)) != Aspects(); }

  /// Everything the model reaches the person and the machine through; the application gives the
  /// real ones, tests scripted fakes. The referenced services outlive the model.
  struct Services {
    Prompter& prompter;
    FilePicker& filePicker;
    Clipboard& clipboard;
    DesktopOpener& desktop;
    Clock& clock;
    MainExecutor& executor;
    std::filesystem::path resources;         ///< the application's resource folder
    std::unique_ptr<WebDashboard> dashboard;  ///< the phone dashboard server, not yet listening
    /// The weather client of the standalone density altitude; none means the weather service's own.
    std::shared_ptr<AmbientWeather> weather;
    /// Makes the Bluetooth LE central the GPS switch's meter driver runs on; none means no
    /// Bluetooth GPS here.
    DragyGPS::CentralFactory makeCentral;
  };

  /// The tracked state, in the order the model declares it.
  struct State {
    bool simulate = false;
    std::optional<std::string> openportPath;  ///< none: CONNECT searches for the cable
    std::optional<std::string> widebandPort;  ///< none: no serial wideband
    std::string widebandKind = "innovate";
    bool extended = true;
    std::int64_t shiftRpm = 7200;
    LoggerEngine::Status status;
    std::optional<Sample> sample;
    Extremes ext;
    bool flashOn = true;
    std::vector<std::string> trace;  ///< the newest 400 engine trace lines
    std::vector<Verify::Row> verifyRows;
    bool verifyBusy = false;
    std::optional<std::string> verifyError;
    std::set<std::string, std::less<>> supported;
    std::vector<std::string> order;
    std::vector<PageSpec> pages;
    std::int64_t page = 0;  ///< 0 MAIN, 1 PERF, n >= 2 the user page pages[n - 2]
    Panel panel;
    std::shared_ptr<ReplaySource> replay;  ///< the open replay; none while not replaying
    std::vector<DangerRule> replayRules;
    std::vector<ReplaySource::Warning> replayWarnings;
    EngineRunTime replayRunTime;
    GaugeLag replayLag;
    std::shared_ptr<PerfMeter> livePerf;  ///< the live timer, parked while a replay uses its own
    std::optional<std::string> replayError;
    /// A pull moved to the Trash while it was the last saved one: the footer no longer names it.
    std::optional<std::filesystem::path> trashedPull;
    double replayPos = 0;
    int replayIndex = 0;
    bool replayPlaying = true;
    double replaySpeedX = 1.0;
    int logSetVersion = 0;
    std::shared_ptr<PerfMeter> perf;
    std::optional<PerfMeter::Snapshot> perfSnap;
    std::shared_ptr<GpsSource> gps;
    GpsLight gpsLight = GpsLight::off;
    std::optional<double> daStandalone;
    std::optional<DTC::Report> codes;
    std::string codesEcuID;  ///< the ECU id of the session `codes` was read over
    bool codesBusy = false;
    std::optional<std::string> codesNote;
    std::optional<DTC::Status> cel;
    CelWatch celWatch;
    std::shared_ptr<LoggerEngine> engine;  ///< the current session; none while disconnected
    int tick = 0;
    bool dashboardOn = false;
    bool sessionSimulated = false;
    std::optional<std::filesystem::path> exportedForTuner;
    /// The quit waits for a pull's closing to be written: its note, its copy for the tuner.
    bool savingForQuit = false;
    std::vector<RomFinder::Finding> romFindings;  ///< of the last ROM image analysis, in the finder's order
    /// The imported RomRaider lists' address of each channel key, for the ECU connected when the
    /// last analysis started.
    std::map<std::string, std::string> romRaiderAddress;
    std::optional<Profile> romProfile;
    std::string romStatus;
    bool romBusy = false;
    int replayHandMoves = 0;
    std::string definitionsStatus;
    std::string huntValue = "10.7";
    std::string huntTolerance = "0.15";
    std::string huntFrom = "FF0000";
    std::string huntTo = "FFBFFF";
    std::string huntName = "Ethanol Concentration";
    std::string huntUnits = "%";
    bool huntBusy = false;
    double huntProgress = 0;
    std::string huntStatus;
    std::vector<RamHunt::Candidate> huntCandidates;  ///< likeliest first, at most `huntListed`
    std::vector<std::string> scanLines;
    std::vector<WidebandScan::Finding> scanFindings;
    bool scanBusy = false;
    std::vector<std::string> configNotes;  ///< each begins with the name of the file it is about
  };

  /// The kinds of wideband a setting may name: the eight serial kinds, then "can".
  static const std::vector<std::string>& widebandKinds();

  /// The display tick's interval in milliseconds.
  static constexpr int tickMilliseconds = 66;

  /// Starts the model over the data folder: reads the settings and the pages, oil gauge and layout
  /// files, makes the stores, starts the GPS and the phone dashboard when they are switched on, and
  /// starts the display timer. Needs a running Qt application on this thread.
  explicit AppModel(Services services, QObject* parent = nullptr);
  ~AppModel() override;

  const State& state() const { return state_; }

  /// "$HOME/Documents/Vantrel Log": the parent of the pulls folder.
  const std::filesystem::path& dataFolder() const { return dataFolder_; }

  Settings& settings() { return *settings_; }
  LogSet& logSet() { return *logSet_; }
  WebDashboard& dashboard() { return *services_.dashboard; }
  /// The clocks and the way to the main thread the model was given, for the models beside it.
  Clock& clock() const { return services_.clock; }
  MainExecutor& executor() const { return services_.executor; }
  AmbientWeather& weather() { return *weather_; }
  const QTimer& timer() const { return timer_; }

  /// Asked by CONNECT; a text refuses the CONNECT with that reason.
  std::function<std::optional<std::string>()> connectRefusal;
  /// Called before a running engine is stopped.
  std::function<void()> beforeDisconnect;

  /// Whether what the user sees is simulated: the session's kind while an engine exists, else the
  /// setting.
  bool simulating() const;
  /// Whether the current session is writing a pull.
  bool recording() const;
  /// Whether the shift light is on: live or replaying, and the sample's "rpm" at least `shiftRpm`
  /// (a missing "rpm" counts as 0).
  bool shiftLightOn() const;

  /// Reads "aux-gauge.txt" and makes its channels the mapping in force; replaces the file's notes.
  AuxGauge::Loaded loadAuxGauge();
  /// Reads "gears.txt"; replaces the file's notes.
  Gears loadGears();
  /// Reads "danger.txt"; replaces the file's notes.
  std::vector<DangerRule> loadDanger();
  /// Reads "poll-tiers.txt": the channel keys of the slow poll tier. Adds no notes.
  std::vector<std::string> loadPollTiers();

  /// Sets the MAIN tile order from "layout.txt" and the default order: the known keys the file
  /// names first, each once, in its order, then the rest in default order (the file is not
  /// rewritten). A file that cannot be read means the default order; one that is there is kept as
  /// it is, with a note that says why. Run at start, at every CONNECT and whenever the session's
  /// channels change.
  void loadLayout();
  /// Starts the GPS source when none runs, else stops it.
  void toggleGps();

  // Connecting and disconnecting

  /// CONNECT: unless `connectRefusal` gives a reason (shown in an alert, nothing else changes),
  /// closes the replay, stops the running session and starts a new one made from the settings.
  /// Once the quit has begun it does nothing.
  void connect();
  /// DISCONNECT: stops the session without waiting for its thread. A pull being written becomes
  /// the saved pull (when its file exists), a live or connecting phase becomes idle,
  /// "Disconnected" (a failure keeps its phase and message), and the poll rate 0.
  void disconnect();
  /// Closes an open replay and brings back the parked live performance timer.
  void closeReplay();
  /// A session configuration from the settings and the configuration files. Replaces the
  /// performance timer when its kind does not fit the simulate setting.
  LoggerEngine::Config makeConfig();
  /// Makes `engine` the current session: hands it the GPS source, installs its callbacks, which
  /// hop to the main thread, and starts it.
  void startEngine(std::shared_ptr<LoggerEngine> engine);
  /// The inputs of the car-specific channel pick for the next session.
  Definitions makeDefinitions();
  /// The comma-separated list of `key`: each piece trimmed, empty pieces dropped, order kept.
  std::vector<std::string> settingsList(const SettingKey& key) const;
  /// Writes the connection choices to "settings.txt": "simulate", "openport", "wideband",
  /// "wideband_port" and "extended" end the file in this order; "lm1" goes.
  void saveConnectionSettings();
  // The connection choices as the DIAG panel edits them: each changes the choice in memory only;
  // `saveConnectionSettings` stores them and the next CONNECT uses them.
  void setOpenportPath(std::optional<std::string> path);
  void setWidebandKind(std::string key);
  void setWidebandPort(std::optional<std::string> path);
  void setExtended(bool on);
  /// Forgets the check-engine light: a fresh watch and no light.
  void resetCheckEngineLight();

  /// Which session a callback comes from: each engine the model starts gets the next number.
  using EngineNumber = std::uint64_t;
  /// The number of the current engine's session; 0 before the first.
  EngineNumber engineNumber() const { return engineNumber_; }

  // What the engine reports, on the main thread

  /// Takes a status published by the session `from`. The current session's status replaces the
  /// model's; of a session that is no longer current only a pull it finished is taken (with its
  /// rows and fault), so a pull closed by DISCONNECT is not lost. A live status refreshes the
  /// supported channels and marks an ECU as COBB-flashed when an Accessport was heard on the bus.
  void handleStatus(const LoggerEngine::Status& status, EngineNumber from);
  /// The sensor search found a meter: stores its port under `key`, and for "wideband_port" uses it.
  void portFound(const SettingKey& key, const std::string& value);
  /// Appends a trace line, keeping the newest `traceLines`.
  void appendTrace(std::string line);
  /// Starts the Accessport-layout copy of a saved pull for the tuner, once per pull, unless it is a
  /// simulated pull or "export_accessport" is off. The copy runs in the background; a failure
  /// becomes a note.
  void makeTunerCopy(const std::filesystem::path& pull);
  /// Whether `pull` is due its copy for the tuner (the rules of `makeTunerCopy`); when it is, it is
  /// marked as copied.
  bool takeTunerCopy(const std::filesystem::path& pull);
  /// Marks `ecuID` as COBB-flashed in "cobb_ecu_id"; the next CONNECT reads its COBB channels.
  void markCobbHeard(const std::string& ecuID);

  /// The most trace lines kept.
  static constexpr std::size_t traceLines = 400;

  // The display tick and quitting

  /// The display timer's work: counts the tick, flips the flash phase every two ticks, and copies
  /// what there is to show from the open replay (its crossed rows folded through the replay's run
  /// time, gauge lag, danger rules and performance timer) or else the engine, then sends the state
  /// to the phone dashboard. With neither there is nothing to send.
  void onTick();
  /// The GPS lamp and the standalone density altitude.
  void refreshGpsLight();
  /// Copies the replay's position, row, playing flag and speed into the mirrors.
  void syncReplay();
  /// Reads the check-engine light of `engine` now and then.
  void watchCheckEngineLight(const std::shared_ptr<LoggerEngine>& engine);

  // Replay control. Every operation without an open replay does nothing (a step still counts as a
  // move by hand).

  /// Opens the pull `url` for replay: disconnects, parks the live performance timer and plays the
  /// file from its start. A refused or failed open only sets `replayError`: while recording, for a
  /// file that cannot be read, and for one whose times are unusable; a file that is gone is told
  /// as `fileIsThere` tells it.
  void openReplay(const std::filesystem::path& url);
  /// Clears the line of a replay that could not be opened: its file may read now.
  void clearReplayError();
  /// Play or pause; playing at the end starts again from 0.
  void togglePlay();
  /// Moves the position by `seconds` (negative: back), held within the recording.
  void stepReplay(double seconds);
  /// Back to the start, playing.
  void restartReplay();
  /// The next speed of 0.25, 0.5, 1, 2, 4, 8, 16, after 16 0.25; a speed off that list becomes 2.
  void nextReplaySpeed();
  /// The warning a jump in that direction goes to: of the warnings whose kind is not hidden, the
  /// nearest whose target (2 s before its start, not below 0) lies more than 0.1 s that way.
  std::optional<ReplaySource::Warning> adjacentWarning(bool forward) const;
  /// Moves to the target of `adjacentWarning`; nothing without one.
  void jumpToWarning(bool forward);

  // The GPS lamp, the standalone density altitude, the weather and phone-dashboard switches

  /// Saves a 3-D fix's position as "last_position" and sets `daStandalone` from the weather service
  /// while no car is live and no replay is open.
  void refreshStandaloneDensityAltitude();
  /// The "weather" switch, on unless set off.
  bool weatherLookup() const;
  /// Saves the "weather" switch, then the connection choices.
  void setWeatherLookup(bool on);
  /// Starts or stops the phone dashboard and saves "web_dashboard"; the pairing token is made once
  /// and kept in "web_token". When the server cannot listen the switch stays off, "web_dashboard"
  /// keeps what it held and an alert says why.
  void setDashboardOn(bool on);
  /// Puts the phone dashboard's link, with its token, on the clipboard.
  void copyDashboardLink();
  /// The phone dashboard's pairing token: the stored one, else a new one, stored at once; none
  /// when no secure random source is there.
  std::optional<std::string> dashboardToken();

  // Trouble codes, the check-engine watch and VERIFY. The reads run as jobs on the session's
  // cable; their results come back on the main thread.

  /// Clears min/max and the danger flags: the replay's own while replaying, else the session's.
  void resetMinMax();
  /// Queues a VERIFY run while live; `verifyBusy` until it answers.
  void startVerify();
  /// Queues a full trouble-code read while live; otherwise says "Connect to the car first.".
  void readCodes();
  /// Asks for confirmation, then clears the codes and reads them back.
  void clearCodes();
  /// Whether the held code report was read from the car that is live now; false when not live or
  /// without a report.
  bool codesOfThisCar() const;
  /// Folds one light reading (none: no answer) into the lamp while live; a changed light or
  /// stored-code count drops the code report.
  void applyCheckEngineStatus(const std::optional<DTC::Status>& status);
  /// The light read of the watch, on the logger thread: reads the light of `cable` with `clock` and
  /// writes a slow or missing answer to `log`. None when no answer came.
  static std::optional<DTC::Status> timeCheckEngineRead(OpenPort& cable, const Clock& clock,
                                                        const std::function<void(std::string_view)>& log);
  /// Where the model's session-log lines go: "session.log" through the engine's diary, unless a
  /// test listens instead. Called from the main and the logger thread.
  std::function<void(std::string_view)> sessionLog = &LoggerEngine::trace;

  // ROM image analysis and definition imports: teaching the program this car's RAM addresses.

  /// What the analysis of a ROM image found.
  struct RomAnalysis {
    RomImage rom;
    std::vector<RomFinder::Finding> findings;  ///< one for each channel key of the signature packs
    /// Each channel key's address in the RomRaider lists for the ECU connected at the start.
    std::map<std::string, std::string> romRaiderAddress;
    /// How many signature packs the search used: none when the build ships none.
    std::size_t packs = 0;
  };
  /// An analysis, or the error that stopped it.
  using RomAnalysisResult = std::variant<RomAnalysis, Error>;

  /// FIND FROM A ROM IMAGE…: asks for the car's stock ROM image and analyses it in the background.
  /// Nothing while an analysis runs (no panel opens) or when the person cancels.
  void findFromRomImage();
  /// The analysis, on any thread: the image at `url`, the channels of the signature packs among
  /// the `resources` found in it, and the addresses that the RomRaider lists `files` give `ecuID`
  /// (the earlier file's for a key in two; gear channels left out). Throws when the image cannot
  /// be read.
  static RomAnalysis analyseRomImage(const std::filesystem::path& url, const std::vector<Definitions::File>& files,
                                     const std::string& ecuID, const std::filesystem::path& resources);
  /// Shows the outcome of an analysis started while `ecuID` (empty: none) and the car's
  /// calibration id were connected: the findings, the profile to save, and what they amount to.
  void applyRomFindings(const RomAnalysisResult& result, const std::string& ecuID,
                        const std::optional<std::string>& carCalibrationID);
  /// SAVE PROFILE FOR…: files the proposed profile under its calibration id and reconnects while
  /// live. Nothing without a proposal.
  void saveRomProfile();
  /// One finding as a line of the fixed-width findings list.
  std::string romFindingsText(const RomFinder::Finding& finding) const;
  /// Marks (or unmarks) the connected ECU id as COBB-flashed in "cobb_ecu_id" and reconnects.
  void toggleCobbMark(bool mark);
  /// IMPORT DEFINITION… (`asPatch`: IMPORT PATCH DEFINITION…): copies a chosen RomRaider logger
  /// definition into the definitions folder; it is read at the next CONNECT.
  void importRomRaiderDefinitions(bool asPatch);
  /// GET SUBARU DEFINITIONS: opens RomRaider's page of logger definitions in the browser and says
  /// what to do with the download; when no browser opens it, says where the page is.
  void openDefinitionsPage();
  /// The folder of the user's definitions: "definitions" in the data folder.
  std::filesystem::path definitionsFolder() const { return dataFolder_ / "definitions"; }
  /// What the program knows of the car's definitions, in one line: "Definitions: ", the size of
  /// `atlas` when there is one ("atlas of 12 calibrations · "), then the status of the library in
  /// `folder`. Reads the folder: any thread, never while painting.
  static std::string definitionsFolderLine(const std::filesystem::path& folder, const Atlas* atlas);

  /// The width the findings list gives a channel's name.
  static constexpr std::size_t findingNameWidth = 26;

  // The RAM value hunt. Its reads run as jobs on the live session's cable, between poll cycles; what
  // they report comes back on the main thread.

  /// HUNT A VALUE: checks the typed value, tolerance and hex range, then reads the range twice on
  /// the live session and lists the places that read the value both times. Refused while not live
  /// or replaying; nothing while a hunt runs.
  void startHunt();
  /// The end of a hunt's second pass: ranks the places whose bytes read the same in both passes
  /// (`first` and the second pass's, from address `from`) and lists the likeliest `huntListed`; or
  /// says why the second pass stopped. The hunt is over either way.
  void endHunt(const Bytes& first, const RamHunt::Pass::Result& second, std::uint32_t from, double value,
               double tolerance);
  /// The hunt's typed fields.
  enum class HuntField { value, tolerance, from, to, name, units };
  /// Keeps what the person typed in `field`, as typed; `startHunt` reads it.
  void setHuntText(HuntField field, std::string text);
  /// USE AS: files `candidate` under the typed name and units in the profile of the connected ECU,
  /// then reconnects to read it.
  void saveHuntedValue(const RamHunt::Candidate& candidate);
  /// The channel key a hunted value is saved under: "ethanol" or "ethanol_raw" for a name beginning
  /// with "ethanol", else the name's ASCII letters and digits in lower case, at most 20. Empty
  /// when the name has none.
  static std::string huntKey(std::string_view name);

  /// The most candidates listed.
  static constexpr std::size_t huntListed = 60;
  /// Reads a hunt sends in one engine job.
  static constexpr int huntSliceRequests = 12;

  // The wideband scan

  /// WIDEBAND SCAN: listens on every USB serial port in the background and names the wideband
  /// meters it hears. The ports of a real session's cable and wideband are reported in use and not
  /// opened; a port anything else in this program holds refuses to open. Nothing while a scan runs.
  void startWidebandScan();
  /// The ports the wideband scan listens on: the machine's USB serial ports, unless a test names
  /// others. Called off the main thread.
  WidebandScan::PortList scanPorts = &WidebandScan::candidatePorts;

  /// The quit's first step, taken while the event loop still runs, so the window goes on painting:
  /// stops the session, whose teardown closes an open pull, and calls `ready` once what that
  /// closing writes is on the disk: the pull's file and note and its copy for the tuner, and every
  /// other copy for the tuner still being written (a pull a DISCONNECT stopped just before is
  /// waited for too). With nothing to save `ready` runs at once; otherwise `savingForQuit` holds
  /// meanwhile, for the window to say so, and `ready` runs `saveSeconds` after the quit began at
  /// the latest, however long a save hangs (a stuck stick, a lost network share). Only the first
  /// call counts.
  void quitWhenSaved(std::function<void()> ready, double saveSeconds = quitSaveSeconds);
  /// Run when the application is about to quit, before its objects are destroyed: stops the
  /// session when `quitWhenSaved` has not, and waits for its pull to be closed and for the copies
  /// for the tuner (the closed pull's included) up to `quitSaveSeconds` from the quit's start, and
  /// up to `quitWaitSeconds` for the rest of the session, which is on the cable. Then stops the GPS,
  /// the display timer and the phone dashboard. A session still running after the wait keeps
  /// itself alive; nothing it uses is destroyed under it.
  void prepareForTermination();
  /// Stops the GPS source; a Bluetooth meter still in its link grace is given the rest of it, the
  /// main thread sleeping meanwhile.
  void stopGpsForTermination();

  /// How long quitting waits for the session's thread, in seconds.
  static constexpr double quitWaitSeconds = 2.0;
  /// How long quitting waits, from its start, for what a pull's closing writes, in seconds: on a
  /// slow USB stick each of the syncs of the pull, its note and its tuner copy takes seconds.
  static constexpr double quitSaveSeconds = 30.0;
  /// How often the quit's first step looks whether the saves are written, in milliseconds.
  static constexpr int quitWatchMilliseconds = 50;

  /// Opens the document "<name>.txt" that comes with the program in the desktop's program for
  /// text. A document the program lacks opens nothing and is not reported.
  void openBundledText(std::string_view name);
  /// Opens the manual "help.html" that comes with the program in the desktop's web browser;
  /// nothing when the program lacks it.
  void openManual();
  /// Opens the data folder in the file manager.
  void openDataFolder();
  /// Hands `path` to the desktop: a folder opens in the file manager, a file in the program the
  /// desktop sets for its type. When the desktop cannot, an alert names the path and gives the
  /// desktop's reason, and the trace keeps the same line.
  void openOnDesktop(const std::filesystem::path& path);
  /// Shows `file` in the file manager; a refusal is told as `openOnDesktop` tells it, a file that is
  /// gone as `fileIsThere` tells it.
  void revealOnDesktop(const std::filesystem::path& file);
  /// Opens `file` in the application `name` of the desktop entry `applicationID`; a refusal is
  /// told as `openOnDesktop` tells it, a file that is gone as `fileIsThere` tells it.
  void openOnDesktopWith(const std::string& applicationID, const std::string& name, const std::filesystem::path& file);
  /// Before an action on a listed file, whose file may have gone since it was listed: true when
  /// it is there. Otherwise an alert, also kept in the trace, says "Could not " + `action` + " " +
  /// the path + ": " + the reason ("No such file or directory"), `fileGone` tells the lists, and
  /// false.
  bool fileIsThere(const std::filesystem::path& file, std::string_view action);
  /// A pull moved to the Trash: when it is the last saved one, the footer stops naming it.
  void pullTrashed(const std::filesystem::path& file);
  /// The "Simulator (no car)" switch: stores the choice and saves the connection choices, without
  /// connecting or disconnecting; the next CONNECT uses it.
  void setSimulate(bool on);

  // Channel titles and tile state: read-only, for every redraw

  /// The title and units of a channel key: the wideband, a GPS or oil-gauge channel, density
  /// altitude, lambda, a parameter (the session's, then the catalogue with the user's own), a
  /// computed channel, the engine run time, whether density altitude is estimated, a GPS column of
  /// a pull (its column title); else the key and " (unknown)" without units.
  ChannelTitle channelTitle(std::string_view key) const;
  /// While one lives, `channelTitle` reads the parameter lists it searches once and gives each
  /// key's title once, instead of copying the lists on every call: a view that titles a whole board
  /// holds one over the pass. Nothing outlives it, so the next pass sees any change of the session
  /// or the definitions. Main thread only; a batch inside another uses the outer one's titles.
  class TitleBatch {
   public:
    explicit TitleBatch(const AppModel& model);
    ~TitleBatch();
    TitleBatch(const TitleBatch&) = delete;
    TitleBatch& operator=(const TitleBatch&) = delete;

   private:
    const AppModel& model_;
    bool outermost_;
  };
  /// "Wideband", or "Wideband / " and the meter's or the kind's name.
  std::string widebandTitle() const;
  /// What the tile of `key` shows: captioned `title` when given, else the channel's title; in the
  /// palette colour `colorWord` names, else the channel's own accent.
  TileState tileText(std::string_view key, const std::optional<std::string>& title,
                     std::string_view colorWord) const;
  /// The sample's "rpm" while live or replaying.
  std::optional<double> currentRpm() const;
  /// The gear shown by the tachometer: the ECU's, else the calculated one; "-" without.
  std::string gearText() const;
  /// The SI-DRIVE mode: "I", "S", "S#" or the number; "-" without a usable value.
  std::string siDriveText() const;
  /// The oil-pressure lamp: on, off, or no state without an oil pressure.
  std::optional<bool> oilLightState() const;
  /// The oil-pressure lamp's help text.
  std::string oilLightText() const;
  /// The check-engine lamp's help text.
  std::string checkEngineLightText() const;

  // The status line, the footer and the identity lines: read-only, for every redraw

  /// The replay position, the connection state, or the live adapter, ECU, rate, battery, wideband
  /// and GPS.
  StatusLine statusLine() const;
  /// Replay keys, recording progress, a recording fault, a channel disagreement, the last saved
  /// pull, the key help or how to connect; its hover also names a pull note that could not be
  /// finished.
  FooterText footerText() const;
  /// The calibration id, checksum and ROM kind while live; empty otherwise.
  std::string calibrationLine() const;
  /// The car-specific channels, where their definitions come from, and the calibration profile.
  std::string definitionsLine() const;
  /// The titles of the unconfirmed channels, joined by ", ".
  std::string unconfirmedLine() const;

  // The board layout and the user pages

  /// The default MAIN order, built afresh: the fixed keys, the oil-gauge keys, "da", every
  /// parameter once (the session's, then the catalogue), the computed channels but "gear", the
  /// GPS channels.
  std::vector<std::string> layoutChannels() const;
  /// A tile dropped on another: `dragged` takes `target`'s place and the tiles between move by
  /// one; "layout.txt" is written (also for a drop on itself), unless it is a file that cannot be
  /// read. A file the last reading kept as it was is read again first, as it may have been mended
  /// since; the drop then moves the tiles of its order. Nothing for a key not on the board.
  void saveLayout(std::string_view dragged, std::string_view target);
  /// Deletes "layout.txt" and shows the default order.
  void restoreDefaultLayout();
  /// Shows page `n` (0 MAIN, 1 PERF, 2... the user pages), closes any panel and saves "page".
  /// Nothing for a page that does not exist.
  void selectPage(std::int64_t n);
  /// Asks for a name, appends a page of that name with one empty group, saves and shows it.
  void addPage();
  /// Shows `panel` over the board; none uncovers the board.
  void setPanel(Panel panel);
  /// The index into `pages` of the user page on screen; none for MAIN, PERF or a page gone.
  std::optional<std::size_t> pageIndex() const;
  /// Makes `pages` the user pages and rewrites "pages.txt", also when they are what they were: an
  /// edit that picks what is already chosen still saves.
  void storePages(std::vector<PageSpec> pages);
  /// The modal questions, for the views that ask the person themselves (the page menu).
  Prompter& prompter() { return services_.prompter; }
  /// A gauge dropped on another of the page on screen: it takes the target's place (in another
  /// group it lands just before the target); the pages are saved.
  void moveGauge(const QUuid& dragged, const QUuid& target);
  /// The gauge picker's rows: the wideband, every parameter (the session's, then the catalogue's),
  /// the computed and the GPS channels.
  std::vector<ChannelPickerRow> channelPickerList() const;
  /// The parameters the log-column chooser lists: the session's while live, else the catalogue.
  std::vector<ParamDef> parameterList() const;
  /// Flips whether `key` is a column of the next pull.
  void toggleLogColumn(std::string_view key);
  /// Switches every column of the catalogue on or off.
  void setAllLogColumns(bool on);
  /// Forgets every column choice, so each channel takes its default again.
  void resetLogColumns();
  /// Sets the shift light's engine speed, held to 1000 ... 9000, and saves "shift_rpm".
  void setShiftRpm(std::int64_t rpm);

 signals:
  void changed(vantrel::AppModel::Aspects aspects);
  /// An action found `file` gone (`fileIsThere`): lists that show it list their folder again.
  void fileGone(const std::filesystem::path& file);

 private:
  // Tests put the model into states that other features reach (an open replay, a switched setting).
  friend struct test::AppModelProbe;

  void readConnectionChoices();
  /// The footer's lines, with their own hover.
  FooterText footerLines() const;

  // Shared by the titles, the tiles, the layout and the pickers.
  bool isLive() const { return state_.status.phase.kind == LoggerEngine::Phase::Kind::live; }
  /// Live with a session to send jobs to: what the trouble codes, the watch and VERIFY need.
  bool hasLiveSession() const { return state_.engine && isLive(); }
  bool isReplaying() const { return state_.replay != nullptr; }
  /// The current session's parameters, copied under its lock (the logger thread writes them while
  /// a session connects); empty without a session.
  std::vector<ParamDef> sessionParameters() const;
  /// The parameter catalogue with the user's own parameters.
  std::vector<ParamDef> catalogParameters(bool extended) const;
  /// Whether `key` is shown from a source other than the ECU: the wideband, density altitude, the
  /// GPS or the oil gauge.
  static bool isNonECUChannel(std::string_view key);

  void readPage();
  /// Opens the resource `fileName` with the desktop; nothing when the program lacks it.
  void openResource(const std::string& fileName);
  /// When the desktop refused to `what` ("open /path"), tells the person and the trace why.
  void tellDesktopRefusal(const std::string& what, const std::optional<std::string>& refusal);
  /// At start: serves the phone dashboard when "web_dashboard" asks for it; a server that cannot
  /// listen leaves the switch off and is told once the window is up.
  void startDashboard();
  /// Starts the server with `token` and shows in the switch whether it listens; none when it does,
  /// else why not.
  std::optional<std::string> serveDashboard(const std::string& token);
  void alertDashboardOff(const std::string& failure);
  std::optional<std::pair<double, double>> knownPosition();
  std::optional<double> standaloneDensityAltitude();
  void applyCodeReport(const DTC::Report& report, const std::string& ecuID);
  std::shared_ptr<GpsSource> makeDragy();
  void replaceNotes(std::string_view fileName, const std::vector<std::string>& notes);
  /// The note of "layout.txt" as its last reading left it: why the file is kept as it is, or none.
  void noteKeptLayout();
  /// Reads "layout.txt" again when the last reading kept it as it was, as it may have been mended
  /// since: the order then comes from it, and its note goes. One still unreadable changes nothing.
  void rereadKeptLayout();
  void setStatus(LoggerEngine::Status status);
  void endBusyReads();
  std::shared_ptr<PerfMeter> perfForSession();
  void markCobbWhenHeard(const LoggerEngine::Status& status);
  void refreshSupported();
  void clearSample();
  void foldReplay();
  void feedPerf(const ReplaySource::Crossed& row);
  void addNote(const std::string& note);
  std::shared_ptr<PerfMeter> makePerfMeter(std::optional<std::string> kind) const;
  static void exportForTuner(const std::filesystem::path& pull, const std::shared_ptr<PostGate>& gate,
                             QPointer<AppModel> model);
  /// Starts the quit, once: stops the session and fixes when the quit's saves must be done by,
  /// `saveSeconds` from now.
  void beginQuit(double saveSeconds = quitSaveSeconds);
  /// Whether the quit's saves are written: each session's pull closed and no copy for the tuner
  /// under way. Starts the copy of the pull a session saved, when it has not started yet.
  bool quitSavesDone();
  /// Seconds until the quit's saves must be done; none left at or past the time.
  double quitSecondsLeft() const;
  /// The quit watch's look at the saves: `quitReady` once they are done or the time is up.
  void watchQuitSaves();

  // Stores `value` and signals `aspect`, only when it differs from what is stored.
  template <class T>
  void assign(T State::*field, T value, Aspect aspect) {
    if (state_.*field == value) return;
    state_.*field = std::move(value);
    emit changed(aspect);
  }

  Services services_;
  State state_;
  std::filesystem::path dataFolder_;
  std::unique_ptr<Settings> settings_;
  std::shared_ptr<LogSet> logSet_;
  std::shared_ptr<AmbientWeather> weather_;
  PagesFile pagesFile_;
  LayoutFile layoutFile_;
  QTimer timer_;
  std::shared_ptr<PostGate> gate_;
  EngineNumber engineNumber_ = 0;
  std::shared_ptr<PendingWork> tunerCopies_ = PendingWork::make();  ///< the copies being written
  /// Sessions a DISCONNECT or CONNECT stopped: the quit waits for a pull one may still be closing.
  std::vector<std::weak_ptr<LoggerEngine>> stoppedSessions_;

  // The quit: when its saves must be done by, the sessions whose pulls it waits for, and what runs
  // once they are written.
  std::optional<std::chrono::steady_clock::time_point> quitDeadline_;
  std::vector<std::shared_ptr<LoggerEngine>> quitSessions_;
  std::function<void()> quitReady_;
  QTimer quitWatch_;

  // The parameter lists and titles of the open `TitleBatch`; the lists are read when first needed.
  struct TitleMemo {
    std::optional<std::vector<ParamDef>> session;
    std::optional<std::vector<ParamDef>> catalog;
    std::map<std::string, ChannelTitle, std::less<>> titles;
  };
  ChannelTitle findChannelTitle(std::string_view key, TitleMemo& memo) const;
  mutable std::optional<TitleMemo> titleMemo_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppModel::Aspects)

}  // namespace vantrel

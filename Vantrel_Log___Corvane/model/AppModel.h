#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "definitions/Atlas.h"
#include "definitions/Definitions.h"

#include "definitions/Profile.h"
#include "engine/CelWatch.h"
#include "engine/DangerRule.h"
#include "engine/Extremes.h"
#include "engine/GaugeLag.h"
#include "engine/LoggerEngine.h"
#include "engine/Sample.h"
#include "gps/DragyGPS.h"
#include "gps/PerfMeter.h"
#include "link/DTC.h"
#include "link/Verify.h"
#include "meters/AuxGauge.h"
#include "meters/EngineRunTime.h"
#include "meters/WidebandScan.h"
#include "model/PageSpec.h"
#include "model/PagesFile.h"
#include "model/WebDashboard.h"
#include "replay/ReplaySource.h"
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
class PostGate;
namespace test {
struct AppModelProbe;
}
class Prompter;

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
    status = 1u << 1,       ///< status, trace, supported channels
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
  };
  Q_DECLARE_FLAGS(Aspects, Aspect)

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
    bool codesBusy = false;
    std::optional<std::string> codesNote;
    std::optional<DTC::Status> cel;
    CelWatch celWatch;
    std::shared_ptr<LoggerEngine> engine;  ///< the current session; none while disconnected
    int tick = 0;
    bool dashboardOn = false;
    bool sessionSimulated = false;
    std::optional<std::filesystem::path> exportedForTuner;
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
  /// Whether the shift light is on: live or replaying, and the sample's "rpm" at least `shiftRpm`.
  bool shiftLightOn() const;

  /// Reads "aux-gauge.txt" and makes its channels the mapping in force; replaces the file's notes.
  AuxGauge::Loaded loadAuxGauge();
  /// Reads "gears.txt"; replaces the file's notes.
  Gears loadGears();
  /// Reads "danger.txt"; replaces the file's notes.
  std::vector<DangerRule> loadDanger();
  /// Reads "poll-tiers.txt": the channel keys of the slow poll tier. Adds no notes.
  std::vector<std::string> loadPollTiers();

  /// Sets the MAIN tile order.
  void loadLayout();
  /// Starts the GPS source when none runs, else stops it.
  void toggleGps();

  // Connecting and disconnecting

  /// CONNECT: unless `connectRefusal` gives a reason (shown in an alert, nothing else changes),
  /// closes the replay, stops the running session and starts a new one made from the settings.
  void connect();
  /// DISCONNECT: stops the session without waiting for its thread. A pull being written becomes
  /// the saved pull (when its file exists), and a live or connecting phase becomes idle,
  /// "Disconnected"; a failure keeps its phase and message.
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
  std::vector<std::string> settingsList(std::string_view key) const;
  /// Writes the connection choices to "settings.txt": "simulate", "openport", "wideband",
  /// "wideband_port" and "extended" end the file in this order; "lm1" goes.
  void saveConnectionSettings();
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
  void portFound(const std::string& key, const std::string& value);
  /// Appends a trace line, keeping the newest `traceLines`.
  void appendTrace(std::string line);
  /// Starts the Accessport-layout copy of a saved pull for the tuner, once per pull, unless it is a
  /// simulated pull or "export_accessport" is off. The copy runs in the background; a failure
  /// becomes a note.
  void makeTunerCopy(const std::filesystem::path& pull);
  /// Marks `ecuID` as COBB-flashed in "cobb_ecu_id"; the next CONNECT reads its COBB channels.
  void markCobbHeard(const std::string& ecuID);

  /// The wideband's title on the live board: "Wideband / " and the meter's name once the session
  /// heard it; plain "Wideband" without a port outside the simulator; else "Wideband / " and the
  /// kind's name ("CAN" for "can"), or the kind setting as written when no kind has that key.
  std::string widebandTitle() const;
  /// Forgets min/max and the held danger flags: of the open replay at once, else the engine's at
  /// its next cycle. Without either there is nothing to forget.
  void resetMinMax();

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

  /// Run when the application is about to quit, before its objects are destroyed: stops the
  /// session and waits up to `quitWaitSeconds` for it (its own teardown closes an open pull), stops
  /// the GPS, the display timer and the phone dashboard. A session still running after the wait
  /// keeps itself alive; nothing it uses is destroyed under it.
  void prepareForTermination();
  /// Stops the GPS source; a Bluetooth meter still in its link grace is given the rest of it, the
  /// main thread sleeping meanwhile.
  void stopGpsForTermination();

  /// How long quitting waits for the session's thread, in seconds.
  static constexpr double quitWaitSeconds = 2.0;

  /// Opens the document "<name>.txt" that comes with the program in the desktop's program for
  /// text. A document the program lacks opens nothing and is not reported.
  void openBundledText(std::string_view name);

 signals:
  void changed(vantrel::AppModel::Aspects aspects);

 private:
  // Tests put the model into states that other features reach (an open replay, a switched setting).
  friend struct test::AppModelProbe;

  void readConnectionChoices();
  void readPage();
  void startDashboard();
  std::shared_ptr<GpsSource> makeDragy();
  void replaceNotes(std::string_view fileName, const std::vector<std::string>& notes);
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
  QTimer timer_;
  std::shared_ptr<PostGate> gate_;
  EngineNumber engineNumber_ = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppModel::Aspects)

}  // namespace vantrel

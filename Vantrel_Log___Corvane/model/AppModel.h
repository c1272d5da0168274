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
#include <QTimer>

#include "definitions/Profile.h"
#include "engine/CelWatch.h"
#include "engine/DangerRule.h"
#include "engine/Extremes.h"
#include "engine/GaugeLag.h"
#include "engine/LoggerEngine.h"
#include "engine/Sample.h"
#include "gps/PerfMeter.h"
#include "link/DTC.h"
#include "link/Verify.h"
#include "meters/AuxGauge.h"
#include "meters/EngineRunTime.h"
#include "meters/WidebandScan.h"
#include "model/PageSpec.h"
#include "model/PagesFile.h"
#include "model/WebDashboard.h"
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
class Prompter;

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
    /// Makes the GPS source the GPS switch starts; none, or one giving none, means no GPS here.
    std::function<std::shared_ptr<GpsSource>()> makeGps;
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
    std::vector<DangerRule> replayRules;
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

  /// The display timer's work: counts the tick and flips the flash phase every two ticks, so
  /// flashing content is on for two ticks and off for two.
  void onTick();

  /// Run when the application is about to quit, before its objects are destroyed: the session and
  /// the meters are stopped here.
  void prepareForTermination();

  /// Opens the document "<name>.txt" that comes with the program in the desktop's program for
  /// text. A document the program lacks opens nothing and is not reported.
  void openBundledText(std::string_view name);

 signals:
  void changed(vantrel::AppModel::Aspects aspects);

 private:
  void readConnectionChoices();
  void readPage();
  void startDashboard();
  void replaceNotes(std::string_view fileName, const std::vector<std::string>& notes);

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
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppModel::Aspects)

}  // namespace vantrel

#include "model/AppModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <limits>
#include <system_error>

#include "dashboard/DashboardRequest.h"
#include "definitions/DefinitionLibrary.h"
#include "definitions/DefinitionText.h"
#include "engine/LogSet.h"
#include "engine/PullWriter.h"
#include "gps/AmbientWeather.h"
#include "gps/DragyGPS.h"
#include "gps/GpsKeys.h"
#include "gps/GpsSource.h"
#include "link/PollTiers.h"
#include "meters/WidebandKind.h"
#include "model/Clock.h"
#include "model/DesktopOpener.h"
#include "model/MainExecutor.h"
#include "model/PostGate.h"
#include "model/Prompter.h"
#include "platform/Error.h"
#include "platform/GlobalPool.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "replay/AccessportExport.h"
#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"

namespace vantrel {

namespace {

// A token this short was not made by us: a new one replaces it.
constexpr std::size_t shortestToken = 16;

bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// A settings value without the blanks and line breaks around it.
std::string_view trimmedValue(std::string_view text) {
  for (;;) {
    const std::string_view trimmed = LogText::trimmedWhiteSpace(LogText::trimmedBlanks(text));
    if (trimmed.size() == text.size()) return trimmed;
    text = trimmed;
  }
}

bool isLiveOrConnecting(const LoggerEngine::Phase& phase) {
  return phase.kind == LoggerEngine::Phase::Kind::live || phase.kind == LoggerEngine::Phase::Kind::connecting;
}

}  // namespace

std::optional<std::uint32_t> parseIntegerSetting(std::string_view text) {
  if (LogText::startsWithIgnoringCase(text, "0x")) text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  return NumberText::parseHex32(text);
}

std::shared_ptr<const Atlas> bundledAtlas() { return Atlas::shipped(); }

const std::vector<std::string>& AppModel::widebandKinds() {
  static const std::vector<std::string> kinds = {"innovate",  "aem",      "plx",  "zeitronix", "techedge",
                                                 "ecotrons", "14point7", "apsx", "can"};
  return kinds;
}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      dataFolder_(PullWriter::pullsFolder().parent_path()),
      settings_(std::make_unique<Settings>(dataFolder_ / "settings.txt")),
      logSet_(std::make_shared<LogSet>(dataFolder_ / "logcolumns.txt")),
      weather_(std::make_shared<AmbientWeather>()),
      pagesFile_(dataFolder_),
      gate_(std::make_shared<PostGate>(services_.executor)) {
  Q_ASSERT(onMainThread());
  if (!services_.dashboard) services_.dashboard = std::make_unique<NullWebDashboard>();

  // A folder that cannot be made is not reported: every later file operation meets it itself.
  std::error_code ignored;
  std::filesystem::create_directories(PullWriter::pullsFolder(), ignored);

  readConnectionChoices();
  state_.perf = makePerfMeter(state_.simulate ? std::optional<std::string>("sim") : std::nullopt);

  state_.pages = pagesFile_.loadPages();
  loadAuxGauge();
  loadLayout();

  if (settings_->string("gps") == "on" && !state_.simulate) toggleGps();
  readPage();
  startDashboard();

  // Precise, so the flash keeps its rhythm; Qt timers also fire inside modal prompts.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(tickMilliseconds);
  QObject::connect(&timer_, &QTimer::timeout, this, &AppModel::onTick);
  timer_.start();
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppModel::prepareForTermination);
}

// A session may outlive the model (its thread keeps its engine alive): from here on its reports
// are dropped before they reach the executor.
AppModel::~AppModel() { gate_->close(); }

void AppModel::readConnectionChoices() {
  state_.simulate = settings_->bool_("simulate", false);

  const std::optional<std::string> openport = settings_->string("openport");
  state_.openportPath = openport == "auto" ? std::nullopt : openport;

  std::optional<std::string> port = settings_->string("wideband_port");
  if (!port) port = settings_->string("lm1_port");
  if (!port) port = settings_->string("lm1");
  state_.widebandPort = port == "none" || port == "" ? std::nullopt : port;

  const std::string kind =
      LogText::asciiLowercased(LogText::trimmedBlanks(settings_->string("wideband").value_or("innovate")));
  const auto& kinds = widebandKinds();
  state_.widebandKind = std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ? kind : "innovate";

  state_.extended = settings_->bool_("extended", true);
  state_.shiftRpm = settings_->int_("shift_rpm", 7200);
}

void AppModel::readPage() {
  std::int64_t page = settings_->int_("page", 0);
  if (page > static_cast<std::int64_t>(state_.pages.size()) + 1) page = 0;
  assign(&State::page, page, Aspect::board);
}

void AppModel::startDashboard() {
  const std::optional<std::string> switchValue = settings_->string("web_dashboard");
  if (!switchValue || LogText::asciiLowercased(*switchValue) == "off") return;

  std::optional<std::string> token = settings_->string("web_token");
  if (!token || token->size() < shortestToken) {
    try {
      token = DashboardRequest::newToken();
    } catch (const Error&) {
      // No secure token, no dashboard: a guessable one would open the write paths to anyone.
      return;
    }
    settings_->set(token, "web_token");
  }
  assign(&State::dashboardOn, true, Aspect::switches);
  services_.dashboard->start(*this, *token);
}

bool AppModel::simulating() const { return state_.engine ? state_.sessionSimulated : state_.simulate; }

bool AppModel::recording() const { return state_.status.recording.has_value(); }

bool AppModel::shiftLightOn() const {
  const bool showing = state_.status.phase.kind == LoggerEngine::Phase::Kind::live;
  if (!showing) return false;
  double rpm = 0;
  if (state_.sample) {
    if (const auto found = state_.sample->values.find("rpm"); found != state_.sample->values.end()) rpm = found->second;
  }
  return rpm >= static_cast<double>(state_.shiftRpm);
}

void AppModel::replaceNotes(std::string_view fileName, const std::vector<std::string>& notes) {
  std::vector<std::string> kept = state_.configNotes;
  std::erase_if(kept, [&](const std::string& note) { return note.starts_with(fileName); });
  kept.insert(kept.end(), notes.begin(), notes.end());
  assign(&State::configNotes, std::move(kept), Aspect::notes);
}

AuxGauge::Loaded AppModel::loadAuxGauge() {
  AuxGauge::Loaded loaded = AuxGauge::load(dataFolder_);
  replaceNotes(AuxGauge::fileName, loaded.notes);
  return loaded;
}

Gears AppModel::loadGears() {
  Gears::Loaded loaded = Gears::load(dataFolder_);
  replaceNotes(Gears::fileName, loaded.notes);
  return loaded.gears;
}

std::vector<DangerRule> AppModel::loadDanger() {
  DangerRule::Loaded loaded = DangerRule::load(dataFolder_);
  replaceNotes(DangerRule::fileName, loaded.notes);
  return std::move(loaded.rules);
}

std::vector<std::string> AppModel::loadPollTiers() { return PollTiers::load(dataFolder_); }

void AppModel::loadLayout() {
  // The MAIN tile order comes with the board: until then the order stays empty.
}

void AppModel::toggleGps() {
  if (state_.gps) {
    state_.gps->stop();
    assign(&State::gps, std::shared_ptr<GpsSource>(), Aspect::switches);
  } else if (services_.makeCentral) {
    assign(&State::gps, makeDragy(), Aspect::switches);
  }
}

std::shared_ptr<GpsSource> AppModel::makeDragy() {
  const std::optional<std::string> known = settings_->string("dragy_uuid");
  // 10 asks the meter for 10 fixes a second; every other rate for 25.
  const int hz = settings_->int_("dragy_hz", 25) == 10 ? 10 : 25;
  // The meter tells its choice on its own queue; the setting is written here, on the main thread.
  auto remember = [&executor = services_.executor, model = QPointer<AppModel>(this)](const std::string& id) {
    executor.post([model, id] {
      if (model) model->settings_->set(id, "dragy_uuid");
    });
  };
  DragyGPS::Surroundings surroundings{.clock = [&clock = services_.clock] { return clock.steadySeconds(); }};
  return std::make_shared<DragyGPS>(services_.makeCentral, known, hz, std::nullopt, std::move(remember),
                                    std::move(surroundings));
}


std::shared_ptr<PerfMeter> AppModel::makePerfMeter(std::optional<std::string> kind) const {
  return std::make_shared<PerfMeter>(dataFolder_, std::move(kind),
                                     static_cast<double>(settings_->int_("perf_min_throttle", 75)),
                                     static_cast<double>(settings_->int_("perf_rollout_ft", 0)));
}

// MARK: connecting and disconnecting

void AppModel::connect() {
  Q_ASSERT(onMainThread());
  if (connectRefusal) {
    if (const std::optional<std::string> refusal = connectRefusal()) {
      services_.prompter.alert(*refusal, "");
      return;
    }
  }
  closeReplay();
  disconnect();
  std::shared_ptr<LoggerEngine> engine = LoggerEngine::make(makeConfig());
  assign(&State::sessionSimulated, engine->config().simulate, Aspect::connection);
  startEngine(std::move(engine));
}

void AppModel::disconnect() {
  Q_ASSERT(onMainThread());
  if (state_.engine) {
    if (beforeDisconnect) beforeDisconnect();
    // The session's own teardown closes an open pull; its thread is not waited for.
    state_.engine->stop();
  }
  assign(&State::engine, std::shared_ptr<LoggerEngine>(), Aspect::connection);
  clearSample();
  resetCheckEngineLight();
  endBusyReads();

  LoggerEngine::Status status = state_.status;
  bool changedStatus = false;
  if (status.recording) {
    // A pull stopped before its first row has no file: it must not be shown as saved.
    std::error_code ignored;
    if (std::filesystem::exists(*status.recording, ignored)) status.lastSaved = status.recording;
    status.recording.reset();
    status.recordStarted.reset();
    changedStatus = true;
  }
  if (isLiveOrConnecting(status.phase)) {
    status.phase = LoggerEngine::Phase::idle();
    status.message = "Disconnected";
    changedStatus = true;
  }
  if (changedStatus) setStatus(std::move(status));
}

// A sample has no equality of its own: the display changes when there was one.
void AppModel::clearSample() {
  if (!state_.sample) return;
  state_.sample.reset();
  emit changed(Aspect::display);
}

void AppModel::closeReplay() {
  if (!state_.replay) return;
  assign(&State::replay, std::shared_ptr<ReplaySource>(), Aspect::replay);
  assign(&State::replayWarnings, std::vector<ReplaySource::Warning>(), Aspect::replay);
  clearSample();
  assign(&State::ext, Extremes(), Aspect::display);
  if (state_.livePerf) {
    assign(&State::perf, state_.livePerf, Aspect::perf);
    assign(&State::livePerf, std::shared_ptr<PerfMeter>(), Aspect::replay);
  }
}

LoggerEngine::Config AppModel::makeConfig() {
  LoggerEngine::Config config;
  config.simulate = state_.simulate;
  config.openportPath = state_.openportPath;
  config.widebandPort = state_.simulate && !state_.widebandPort ? std::optional<std::string>("sim") : state_.widebandPort;
  config.widebandKind = state_.widebandKind;
  config.widebandBaud = static_cast<int>(settings_->int_("wideband_baud", 0));
  config.canFormat = settings_->string("wideband_can_format").value_or("auto");
  config.canKbps = static_cast<int>(settings_->int_("wideband_can_kbps", 0));
  config.canID = parseIntegerSetting(settings_->string("wideband_can_id").value_or("")).value_or(0);
  config.extended = state_.extended;
  config.gears = loadGears();
  config.rules = loadDanger();
  AuxGauge::Loaded aux = loadAuxGauge();
  config.aux = std::move(aux.channels);
  config.auxOffset = aux.wordOffset;
  config.weather = settings_->bool_("weather", true) ? weather_ : nullptr;
  config.runtime = ParamSet::custom(*settings_);
  config.perf = perfForSession();
  config.logSet = logSet_;
  config.pollHz = static_cast<double>(settings_->int_("poll_hz", 25));
  config.pollSlowEvery = static_cast<int>(settings_->int_("poll_slow_every", 4));
  config.acceptedECUIDs = settingsList("extended_ecu_id");
  config.definitions = makeDefinitions();
  config.simECUID = settings_->string("sim_ecu_id");
  config.simCalID = settings_->string("sim_cal_id");
  if (const std::optional<std::string> auxPort = settings_->string("aux_port")) {
    const std::string port(trimmedValue(*auxPort));
    config.noAuxGauge = LogText::equalIgnoringCase(port, "none");
    if (!port.empty() && !config.noAuxGauge) config.auxPort = port;
  }
  config.sensorSearch = settings_->bool_("sensor_search", true);
  config.slowKeys = loadPollTiers();
  config.autoRecord = settings_->bool_("auto_record", false);
  return config;
}

// A session's timer keeps its own files: the simulator's runs and bests never mix with the car's.
// A timer of the right kind is kept, with its bests and run log.
std::shared_ptr<PerfMeter> AppModel::perfForSession() {
  const std::optional<std::string> kind = state_.simulate ? std::optional<std::string>("sim") : std::nullopt;
  if (!state_.perf || state_.perf->kind() != kind) assign(&State::perf, makePerfMeter(kind), Aspect::perf);
  return state_.perf;
}

void AppModel::startEngine(std::shared_ptr<LoggerEngine> engine) {
  Q_ASSERT(onMainThread());
  engine->setGps(state_.gps);

  // The callbacks run on the logger thread and only hop to the main thread. They hold the model
  // weakly and the engine not at all: a status names its session by number, so the last status of
  // a session that was already let go still delivers the pull it closed.
  const EngineNumber number = ++engineNumber_;
  const QPointer<AppModel> model(this);
  engine->setOnStatus([gate = gate_, model, number](const LoggerEngine::Status& status) {
    gate->post([model, number, status] {
      if (model) model->handleStatus(status, number);
    });
  });
  engine->setOnPortFound([gate = gate_, model](const std::string& key, const std::string& value) {
    gate->post([model, key, value] {
      if (model) model->portFound(key, value);
    });
  });
  engine->setOnTrace([gate = gate_, model](const std::string& line) {
    gate->post([model, line] {
      if (model) model->appendTrace(line);
    });
  });

  assign(&State::engine, engine, Aspect::connection);
  clearSample();
  assign(&State::ext, Extremes(), Aspect::display);
  engine->start();
}

Definitions AppModel::makeDefinitions() {
  Definitions definitions = Definitions::defaults();
  definitions.enabled = state_.extended;
  definitions.runtime = ParamSet::custom(*settings_);
  definitions.sameLayoutECUIDs = settingsList("extended_ecu_id");
  definitions.cobbECUIDs = settingsList("cobb_ecu_id");
  const DefinitionLibrary library(dataFolder_ / "definitions");
  DefinitionLibrary::LoadedProfiles loaded = library.loadProfiles();
  definitions.profiles = {Profile::builtIn()};
  std::move(loaded.profiles.begin(), loaded.profiles.end(), std::back_inserter(definitions.profiles));
  definitions.atlas = bundledAtlas();
  definitions.files = library.files();
  return definitions;
}

std::vector<std::string> AppModel::settingsList(std::string_view key) const {
  const std::string text = settings_->string(key).value_or("");
  std::vector<std::string> list;
  for (const std::string_view piece : LogText::splitAtCommas(text)) {
    const std::string_view trimmed = trimmedValue(piece);
    if (!trimmed.empty()) list.emplace_back(trimmed);
  }
  return list;
}

void AppModel::saveConnectionSettings() {
  settings_->set(state_.simulate ? "yes" : "no", "simulate");
  settings_->set(state_.openportPath.value_or("auto"), "openport");
  settings_->set(state_.widebandKind, "wideband");
  settings_->set(state_.widebandPort.value_or("none"), "wideband_port");
  settings_->set(std::nullopt, "lm1");
  settings_->set(state_.extended ? "yes" : "no", "extended");
}

void AppModel::resetCheckEngineLight() {
  assign(&State::celWatch, CelWatch(), Aspect::codes);
  assign(&State::cel, std::optional<DTC::Status>(), Aspect::codes);
}

void AppModel::endBusyReads() {
  assign(&State::codesBusy, false, Aspect::codes);
  assign(&State::verifyBusy, false, Aspect::verify);
}

// A status is a new one nearly every time (its rate, its rows), so it is not compared first.
void AppModel::setStatus(LoggerEngine::Status status) {
  state_.status = std::move(status);
  emit changed(Aspect::status);
}

// MARK: what the engine reports

void AppModel::handleStatus(const LoggerEngine::Status& status, EngineNumber from) {
  Q_ASSERT(onMainThread());
  if (!state_.engine || from != engineNumber_) {
    // A session let go of by CONNECT or DISCONNECT: only the pull it finished is news.
    if (status.recording || !status.lastSaved || recording()) return;
    LoggerEngine::Status kept = state_.status;
    kept.lastSaved = status.lastSaved;
    kept.rows = status.rows;
    if (status.recordFault) kept.recordFault = status.recordFault;
    setStatus(std::move(kept));
    makeTunerCopy(*status.lastSaved);
    return;
  }

  setStatus(status);
  if (!status.recording && status.lastSaved) makeTunerCopy(*status.lastSaved);
  switch (status.phase.kind) {
    case LoggerEngine::Phase::Kind::connecting:
      break;
    case LoggerEngine::Phase::Kind::live:
      refreshSupported();
      markCobbWhenHeard(status);
      break;
    case LoggerEngine::Phase::Kind::idle:
    case LoggerEngine::Phase::Kind::failed:
      endBusyReads();
      break;
  }
}

// The MAIN order follows the channel set, so it is rebuilt only when the set changes.
void AppModel::refreshSupported() {
  std::set<std::string, std::less<>> keys;
  for (const Channel& channel : state_.engine->channels()) keys.insert(channel.key);
  if (keys == state_.supported) return;
  assign(&State::supported, std::move(keys), Aspect::status);
  loadLayout();
}

// Replies of the wrong length on a live bus are an Accessport talking to the ECU too. The
// simulator has no Accessport: its figures must not mark anything.
void AppModel::markCobbWhenHeard(const LoggerEngine::Status& status) {
  if (status.discardedReplies < 3 || status.ecuID.empty() || state_.engine->config().simulate) return;
  if (Definitions::listContains(settingsList("cobb_ecu_id"), status.ecuID)) return;
  markCobbHeard(status.ecuID);
}

void AppModel::portFound(const std::string& key, const std::string& value) {
  settings_->set(value, key);
  if (key == "wideband_port") assign(&State::widebandPort, std::optional<std::string>(value), Aspect::connection);
}

void AppModel::appendTrace(std::string line) {
  // The list changes with every line, so it is changed in place rather than compared.
  std::vector<std::string>& trace = state_.trace;
  trace.push_back(std::move(line));
  if (trace.size() > traceLines) trace.erase(trace.begin(), trace.end() - static_cast<std::ptrdiff_t>(traceLines));
  emit changed(Aspect::status);
}

void AppModel::makeTunerCopy(const std::filesystem::path& pull) {
  if (state_.exportedForTuner == pull) return;
  if (pull.filename().string().starts_with("sim")) return;
  if (!settings_->bool_("export_accessport", true)) return;
  // Kept also when the copy fails, so a failing pull is not tried again with every status.
  assign(&State::exportedForTuner, std::optional<std::filesystem::path>(pull), Aspect::definitions);
  runInBackground([pull, gate = gate_, model = QPointer<AppModel>(this)] { exportForTuner(pull, gate, model); });
}

void AppModel::exportForTuner(const std::filesystem::path& pull, const std::shared_ptr<PostGate>& gate,
                              QPointer<AppModel> model) {
  try {
    const AccessportExport::Made made =
        AccessportExport::export_(pull, std::nullopt, std::nullopt, ParamSet::all(true, {}));
    for (const std::string& line : AccessportExport::reportLines(made)) LoggerEngine::trace(line);
  } catch (const std::exception& error) {
    std::string note = "for-tuner copy of " + pull.filename().string() + " failed: " + error.what();
    gate->post([model, note = std::move(note)] {
      if (model) model->addNote(note);
    });
  }
}

void AppModel::addNote(const std::string& note) {
  std::vector<std::string> notes = state_.configNotes;
  notes.push_back(note);
  assign(&State::configNotes, std::move(notes), Aspect::notes);
}

void AppModel::markCobbHeard(const std::string& ecuID) {
  std::vector<std::string> ids = settingsList("cobb_ecu_id");
  ids.push_back(ecuID);
  settings_->set(DefinitionText::joined(ids, ","), "cobb_ecu_id");
  saveConnectionSettings();
  assign(&State::definitionsStatus,
         "An Accessport was heard on the bus: ECU " + ecuID +
             " is now marked as COBB-flashed. Its COBB channels are read from the next CONNECT.",
         Aspect::definitions);
}

// MARK: the display tick and quitting

void AppModel::onTick() {
  Q_ASSERT(onMainThread());
  // The count changes on every tick: one display signal at the end covers everything the tick
  // copies in.
  state_.tick += 1;
  state_.flashOn = (state_.tick / 2) % 2 == 0;
  refreshGpsLight();
  if (state_.page == 1) state_.perfSnap = state_.perf->snapshot();

  if (state_.replay) {
    foldReplay();
    syncReplay();
    services_.dashboard->broadcast(*this);
  } else if (state_.engine) {
    // One locked copy of the engine's latest sample and extremes.
    LoggerEngine::Snapshot snapshot = state_.engine->snapshot();
    state_.sample = std::move(snapshot.latest);
    state_.ext = std::move(snapshot.extremes);
    watchCheckEngineLight(state_.engine);
    services_.dashboard->broadcast(*this);
  }
  emit changed(Aspect::display);
}

// Each row the replay crossed goes through the steps a live sample goes through, in order, so the
// extremes, danger flags and performance runs match a live session; only the last row is shown.
void AppModel::foldReplay() {
  ReplaySource& replay = *state_.replay;
  replay.advance(tickMilliseconds / 1000.0);
  std::vector<ReplaySource::Crossed> rows = replay.rowsCrossed();
  ChannelValues shown;
  if (rows.empty()) {
    shown = replay.currentRow();
  } else {
    for (ReplaySource::Crossed& row : rows) {
      state_.replayRunTime.addTo(row.values, row.time);
      state_.replayLag.add(row.values, row.time);
      state_.ext.update(row.values, state_.replayRules, &state_.replayLag);
      feedPerf(row);
    }
    shown = std::move(rows.back().values);
  }
  state_.sample = Sample{replay.currentTime(), std::move(shown), true};
}

// There is no weather during a replay: the density altitude is unknown.
void AppModel::feedPerf(const ReplaySource::Crossed& row) {
  const std::optional<GpsKeys::Speed> speed = GpsKeys::speedSource(row.values);
  if (!speed) return;
  const auto throttle = row.values.find("tps");
  constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
  state_.perf->feed(speed->label, row.time, speed->mph, throttle != row.values.end() ? throttle->second : unknown,
                    unknown);
}

void AppModel::refreshGpsLight() {
  // The GPS lamp comes with the GPS switches.
}

void AppModel::syncReplay() {
  // The replay's mirrors come with the replay controls.
}

void AppModel::watchCheckEngineLight(const std::shared_ptr<LoggerEngine>&) {
  // The check-engine watch comes with the trouble codes.
}

void AppModel::prepareForTermination() {
  Q_ASSERT(onMainThread());
  if (state_.engine) {
    state_.engine->stop();
    // A session that does not end in time is left to finish on its own thread, which keeps its
    // engine alive; its reports no longer reach the model once the model is gone.
    state_.engine->wait(quitWaitSeconds);
  }
  stopGpsForTermination();
  timer_.stop();
  if (state_.dashboardOn) services_.dashboard->stop();
}

void AppModel::stopGpsForTermination() {
  if (!state_.gps) return;
  auto* dragy = dynamic_cast<DragyGPS*>(state_.gps.get());
  // A meter whose link has just come up is left its start-up grace before the link drops:
  // dropping it earlier leaves the meter unable to link again until it is power-cycled.
  const double grace = dragy ? dragy->linkGrace() : 0;
  state_.gps->stop();
  if (grace > 0) services_.clock.sleep(grace);
}

std::string AppModel::widebandTitle() const {
  if (state_.engine && state_.status.afrName) return "Wideband / " + *state_.status.afrName;
  if (!state_.widebandPort && !simulating()) return "Wideband";
  if (state_.widebandKind == "can") return "Wideband / CAN";
  const std::optional<WidebandKind> kind = WidebandKind::forKey(state_.widebandKind);
  return "Wideband / " + (kind ? std::string(kind->name) : state_.widebandKind);
}

void AppModel::resetMinMax() {
  Q_ASSERT(onMainThread());
  if (state_.replay) {
    state_.ext.reset();
    emit changed(Aspect::display);
  } else if (state_.engine) {
    state_.engine->resetExtremes();
  }
}

void AppModel::openBundledText(std::string_view name) {
  const std::filesystem::path document = services_.resources / (std::string(name) + ".txt");
  std::error_code error;
  if (!std::filesystem::is_regular_file(document, error)) return;
  // Whether the desktop found a program for it is the desktop's to show.
  services_.desktop.open(document);
}

}  // namespace vantrel

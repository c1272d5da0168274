// CONNECT and DISCONNECT: the session made from the settings, started with its callbacks and
// stopped again; and what a session reports, handled on the main thread.

#include "model/AppModel.h"

#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>

#include "definitions/DefinitionLibrary.h"
#include "definitions/DefinitionText.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "model/Prompter.h"
#include "platform/GlobalPool.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "replay/AccessportExport.h"
#include "settings/ParamSet.h"
#include "settings/SettingKeys.h"

namespace vantrel {

namespace {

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

void AppModel::connect() {
  Q_ASSERT(onMainThread());
  if (quitDeadline_) return;  // a session started now would be cut short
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
  // Like the other files a session reads, "layout.txt" is read at each CONNECT, so a file mended
  // by hand is taken even where the channels come back the same.
  loadLayout();
}

void AppModel::disconnect() {
  Q_ASSERT(onMainThread());
  if (state_.engine) {
    if (beforeDisconnect) beforeDisconnect();
    // The session's own teardown closes an open pull; its thread is not waited for, but a quit
    // waits for the pull.
    state_.engine->stop();
    std::erase_if(stoppedSessions_, [](const std::weak_ptr<LoggerEngine>& session) { return session.expired(); });
    stoppedSessions_.push_back(state_.engine);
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
  // The stopped session's own last word, a rate of 0, is not heard: its status no longer counts.
  // Its rate must not outlive it, into a replay's frames or a new session's first ones.
  if (status.hz != 0) {
    status.hz = 0;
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
  config.widebandBaud = static_cast<int>(settings_->int_(SettingKeys::widebandBaud));
  config.canFormat = settings_->text(SettingKeys::widebandCANFormat);
  config.canKbps = static_cast<int>(settings_->int_(SettingKeys::widebandCANKbps));
  config.canID = parseIntegerSetting(settings_->text(SettingKeys::widebandCANID)).value_or(0);
  config.extended = state_.extended;
  config.gears = loadGears();
  config.rules = loadDanger();
  AuxGauge::Loaded aux = loadAuxGauge();
  config.aux = std::move(aux.channels);
  config.auxOffset = aux.wordOffset;
  config.weather = settings_->bool_(SettingKeys::weather) ? weather_ : nullptr;
  config.runtime = ParamSet::custom(*settings_);
  config.perf = perfForSession();
  config.logSet = logSet_;
  config.pollHz = static_cast<double>(settings_->int_(SettingKeys::pollHz));
  config.pollSlowEvery = static_cast<int>(settings_->int_(SettingKeys::pollSlowEvery));
  config.acceptedECUIDs = settingsList(SettingKeys::extendedECUID);
  config.definitions = makeDefinitions();
  config.simECUID = settings_->string(SettingKeys::simECUID);
  config.simCalID = settings_->string(SettingKeys::simCalID);
  if (const std::optional<std::string> auxPort = settings_->string(SettingKeys::auxPort)) {
    const std::string port(trimmedValue(*auxPort));
    config.noAuxGauge = LogText::equalIgnoringCase(port, "none");
    if (!port.empty() && !config.noAuxGauge) config.auxPort = port;
  }
  config.sensorSearch = settings_->bool_(SettingKeys::sensorSearch);
  config.slowKeys = loadPollTiers();
  config.autoRecord = settings_->bool_(SettingKeys::autoRecord);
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
  engine->setOnPortFound([gate = gate_, model](const SettingKey& key, const std::string& value) {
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
  definitions.sameLayoutECUIDs = settingsList(SettingKeys::extendedECUID);
  definitions.cobbECUIDs = settingsList(SettingKeys::cobbECUID);
  const DefinitionLibrary library(definitionsFolder());
  DefinitionLibrary::LoadedProfiles loaded = library.loadProfiles();
  definitions.profiles = {Profile::builtIn()};
  std::move(loaded.profiles.begin(), loaded.profiles.end(), std::back_inserter(definitions.profiles));
  definitions.atlas = bundledAtlas();
  definitions.files = library.files();
  return definitions;
}

std::vector<std::string> AppModel::settingsList(const SettingKey& key) const {
  const std::string text = settings_->text(key);
  std::vector<std::string> list;
  for (const std::string_view piece : LogText::splitAtCommas(text)) {
    const std::string_view trimmed = trimmedValue(piece);
    if (!trimmed.empty()) list.emplace_back(trimmed);
  }
  return list;
}

void AppModel::saveConnectionSettings() {
  settings_->set(state_.simulate ? "yes" : "no", SettingKeys::simulate);
  settings_->set(state_.openportPath.value_or("auto"), SettingKeys::openport);
  settings_->set(state_.widebandKind, SettingKeys::wideband);
  settings_->set(state_.widebandPort.value_or("none"), SettingKeys::widebandPort);
  settings_->set(std::nullopt, SettingKeys::lm1);
  settings_->set(state_.extended ? "yes" : "no", SettingKeys::extended);
}

void AppModel::setOpenportPath(std::optional<std::string> path) {
  assign(&State::openportPath, std::move(path), Aspect::connection);
}

void AppModel::setWidebandKind(std::string key) { assign(&State::widebandKind, std::move(key), Aspect::connection); }

void AppModel::setWidebandPort(std::optional<std::string> path) {
  assign(&State::widebandPort, std::move(path), Aspect::connection);
}

void AppModel::setExtended(bool on) { assign(&State::extended, on, Aspect::connection); }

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
  // A pull is saved once its file and note are on the disk, which on a slow stick may be after
  // the next pull has started, or after its session was let go of: its copy is made all the same.
  if (status.lastSaved) makeTunerCopy(*status.lastSaved);
  if (!state_.engine || from != engineNumber_) {
    // A session let go of by CONNECT or DISCONNECT: only the pull it finished is news.
    if (status.recording || !status.lastSaved || recording()) return;
    LoggerEngine::Status kept = state_.status;
    kept.lastSaved = status.lastSaved;
    kept.rows = status.rows;
    if (status.recordFault) kept.recordFault = status.recordFault;
    setStatus(std::move(kept));
    return;
  }

  setStatus(status);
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
  if (Definitions::listContains(settingsList(SettingKeys::cobbECUID), status.ecuID)) return;
  markCobbHeard(status.ecuID);
}

void AppModel::portFound(const SettingKey& key, const std::string& value) {
  settings_->set(value, key);
  if (key == SettingKeys::widebandPort) {
    assign(&State::widebandPort, std::optional<std::string>(value), Aspect::connection);
  }
}

void AppModel::appendTrace(std::string line) {
  // The list changes with every line, so it is changed in place rather than compared.
  std::vector<std::string>& trace = state_.trace;
  trace.push_back(std::move(line));
  if (trace.size() > traceLines) trace.erase(trace.begin(), trace.end() - static_cast<std::ptrdiff_t>(traceLines));
  emit changed(Aspect::trace);
}

bool AppModel::takeTunerCopy(const std::filesystem::path& pull) {
  if (state_.exportedForTuner == pull) return false;
  if (pull.filename().string().starts_with("sim")) return false;
  if (!settings_->bool_(SettingKeys::exportAccessport)) return false;
  // Kept also when the copy fails, so a failing pull is not tried again with every status.
  assign(&State::exportedForTuner, std::optional<std::filesystem::path>(pull), Aspect::definitions);
  return true;
}

void AppModel::makeTunerCopy(const std::filesystem::path& pull) {
  if (!takeTunerCopy(pull)) return;
  // Counted until it ends, however it ends, so a quit does not cut it short.
  runInBackground([pull, gate = gate_, model = QPointer<AppModel>(this), copying = tunerCopies_->begin()] {
    exportForTuner(pull, gate, model);
  });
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
  std::vector<std::string> ids = settingsList(SettingKeys::cobbECUID);
  ids.push_back(ecuID);
  settings_->set(DefinitionText::joined(ids, ","), SettingKeys::cobbECUID);
  saveConnectionSettings();
  assign(&State::definitionsStatus,
         "An Accessport was heard on the bus: ECU " + ecuID +
             " is now marked as COBB-flashed. Its COBB channels are read from the next CONNECT.",
         Aspect::definitions);
}

}  // namespace vantrel

/*
 * Builds the application model from the files of the data folder and answers basic questions about
 * its state. The constructor runs a fixed sequence: connection choices, performance timer, pages,
 * oil gauge and layout, then GPS, page shown, phone dashboard and timers, with later steps reading
 * what earlier ones stored. The configuration loaders return parsed values and pass their notes
 * through one helper that swaps out the notes of the same file. Writes made through `assign`
 * signal views only when the value differs.
 */
#include "model/AppModel.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <system_error>

#include "engine/PullWriter.h"
#include "gps/AmbientWeather.h"
#include "gps/DragyGPS.h"
#include "gps/GpsSource.h"
#include "link/PollTiers.h"
#include "model/MainExecutor.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "platform/LogText.h"
#include "replay/LogSet.h"
#include "settings/SettingKeys.h"

namespace vantrel {

const std::vector<std::string>& AppModel::widebandKinds() {
  // Entries must be lower case: `readConnectionChoices` lowercases the setting before looking it
  // up here.
  static const std::vector<std::string> kinds = {"innovate",  "aem",      "plx",  "zeitronix", "techedge",
                                                 "ecotrons", "14point7", "apsx", "can"};
  return kinds;
}

// Members initialise in the header's declaration order, not this list's, so `services_` and
// `dataFolder_` must stay declared ahead of the members built from them.
AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      dataFolder_(PullWriter::pullsFolder().parent_path()),
      settings_(std::make_unique<Settings>(dataFolder_ / "settings.txt")),
      logSet_(std::make_shared<LogSet>(dataFolder_ / "logcolumns.txt")),
      weather_(services_.weather ? services_.weather : std::make_shared<AmbientWeather>()),
      pagesFile_(dataFolder_),
      layoutFile_(dataFolder_),
      gate_(std::make_shared<PostGate>(services_.executor)) {
  Q_ASSERT(onMainThread());
  // `dashboard()` dereferences this pointer unchecked, so it must never stay null.
  if (!services_.dashboard) services_.dashboard = std::make_unique<NullWebDashboard>();

  // A folder that cannot be made is not reported: every later file operation meets it itself.
  std::error_code ignored;
  std::filesystem::create_directories(PullWriter::pullsFolder(), ignored);

  readConnectionChoices();
  // Needs the simulate choice just read; the kind is "sim" or none.
  state_.perf = makePerfMeter(state_.simulate ? std::optional<std::string>("sim") : std::nullopt);

  // Must precede `readPage`, which checks the saved page number against the number of pages.
  state_.pages = pagesFile_.loadPages();
  loadAuxGauge();
  loadLayout();

  // No source exists yet, so the toggle can only mean start.
  if (settings_->text(SettingKeys::gps) == "on" && !state_.simulate) toggleGps();
  readPage();
  startDashboard();

  // Precise, so the flash keeps its rhythm; Qt timers also fire inside modal prompts.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(tickMilliseconds);
  QObject::connect(&timer_, &QTimer::timeout, this, &AppModel::onTick);
  timer_.start();
  // Only configured here; unlike `timer_`, this one is not started.
  quitWatch_.setInterval(quitWatchMilliseconds);
  QObject::connect(&quitWatch_, &QTimer::timeout, this, &AppModel::watchQuitSaves);
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppModel::prepareForTermination);
}

// A session may outlive the model (its thread keeps its engine alive): from here on its reports
// are dropped before they reach the executor.
AppModel::~AppModel() { gate_->close(); }

void AppModel::readConnectionChoices() {
  state_.simulate = settings_->bool_(SettingKeys::simulate);

  const std::string openport = settings_->text(SettingKeys::openport);
  state_.openportPath = openport == "auto" ? std::nullopt : std::optional(openport);

  // The first key present wins, even when it holds "none" or nothing: "wideband_port" set to
  // "none" means no port, whatever the two older keys say.
  std::optional<std::string> port = settings_->string(SettingKeys::widebandPort);
  if (!port) port = settings_->string(SettingKeys::lm1Port);
  if (!port) port = settings_->string(SettingKeys::lm1);
  state_.widebandPort = port == "none" || port == "" ? std::nullopt : port;

  const std::string kind = LogText::asciiLowercased(LogText::trimmedBlanks(settings_->text(SettingKeys::wideband)));
  const auto& kinds = widebandKinds();
  // An unknown kind falls back to the setting's default, while " AEM " has already become "aem"
  // and is accepted.
  state_.widebandKind = std::find(kinds.begin(), kinds.end(), kind) != kinds.end()
                            ? kind
                            : std::string(SettingKeys::wideband.defaultText());

  state_.extended = settings_->bool_(SettingKeys::extended);
  state_.shiftRpm = settings_->int_(SettingKeys::shiftRpm);
}

void AppModel::readPage() {
  std::int64_t page = settings_->int_(SettingKeys::page);
  // User page n is `pages[n - 2]`, so the last valid number is size + 1. With 3 pages, 4 shows
  // `pages[2]` and 5 falls back to MAIN.
  if (page > static_cast<std::int64_t>(state_.pages.size()) + 1) page = 0;
  assign(&State::page, page, Aspect::board);
}

// Any value but "off", in either case, starts the server. Without a token it stays off and no
// alert is posted.
void AppModel::startDashboard() {
  if (LogText::asciiLowercased(settings_->text(SettingKeys::webDashboard)) == "off") return;
  const std::optional<std::string> token = dashboardToken();
  if (!token) return;
  if (std::optional<std::string> failure = serveDashboard(*token)) {
    // A modal alert cannot come before the window: it waits for the event loop.
    services_.executor.post([model = QPointer<AppModel>(this), failure = std::move(*failure)] {
      // The model may be destroyed before the posted work runs; the `QPointer` is then null and
      // the alert is dropped.
      if (model) model->alertDashboardOff(failure);
    });
  }
}

// The setting can change while a session runs, so an existing engine's own kind takes precedence.
bool AppModel::simulating() const { return state_.engine ? state_.sessionSimulated : state_.simulate; }

bool AppModel::recording() const { return state_.status.recording.has_value(); }

bool AppModel::shiftLightOn() const {
  const bool showing = isLive() || isReplaying();
  if (!showing) return false;
  double rpm = 0;
  if (state_.sample) {
    if (const auto found = state_.sample->values.find("rpm"); found != state_.sample->values.end()) rpm = found->second;
  }
  // The limit is inclusive: at 7200, an rpm of 7200 lights it and 7199 does not.
  return rpm >= static_cast<double>(state_.shiftRpm);
}

// Notes are matched to their file by prefix, so each must begin with `fileName`, and no file's
// name may begin with another's. New notes go to the end; an empty list just clears the old ones.
// The list is edited as a copy and stored once, giving one signal at most.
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

// `rules` is a member of a local, which a return would copy without the explicit move.
std::vector<DangerRule> AppModel::loadDanger() {
  DangerRule::Loaded loaded = DangerRule::load(dataFolder_);
  replaceNotes(DangerRule::fileName, loaded.notes);
  return std::move(loaded.rules);
}

std::vector<std::string> AppModel::loadPollTiers() { return PollTiers::load(dataFolder_); }

// Both settings are read once, here; a later change reaches only a meter made afterwards.
std::shared_ptr<PerfMeter> AppModel::makePerfMeter(std::optional<std::string> kind) const {
  return std::make_shared<PerfMeter>(dataFolder_, std::move(kind),
                                     static_cast<double>(settings_->int_(SettingKeys::perfMinThrottle)),
                                     static_cast<double>(settings_->int_(SettingKeys::perfRolloutFt)));
}

void AppModel::openBundledText(std::string_view name) { openResource(std::string(name) + ".txt"); }

void AppModel::openResource(const std::string& fileName) {
  const std::filesystem::path document = services_.resources / fileName;
  std::error_code error;
  // The overload taking an error code does not throw: a failed lookup counts as a missing
  // document.
  if (!std::filesystem::is_regular_file(document, error)) return;
  openOnDesktop(document);
}

}  // namespace vantrel

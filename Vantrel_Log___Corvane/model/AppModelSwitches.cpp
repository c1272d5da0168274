// The GPS lamp and switch, the density altitude shown while no car is connected, and the weather
// and phone-dashboard switches.

#include <QPointer>

#include <cmath>
#include <memory>

#include "dashboard/DashboardRequest.h"
#include "gps/AmbientWeather.h"
#include "gps/DragyGPS.h"
#include "gps/GpsSource.h"
#include "model/AppModel.h"
#include "model/Clipboard.h"
#include "model/Clock.h"
#include "model/Prompter.h"
#include "model/MainExecutor.h"
#include "model/MainThread.h"
#include "platform/Error.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "settings/SettingKeys.h"
#include "sim/SimEngine.h"
#include "sim/SimGPS.h"

namespace vantrel {

namespace {

// A token this short was not made by us: a new one replaces it.
constexpr std::size_t shortestToken = 16;

}  // namespace

void AppModel::refreshGpsLight() {
  GpsLight light = GpsLight::off;
  if (const std::shared_ptr<GpsSource>& gps = state_.gps) {
    light = gps->linked() || gps->isFresh() ? GpsLight::connected : GpsLight::looking;
  }
  assign(&State::gpsLight, light, Aspect::switches);
  refreshStandaloneDensityAltitude();
}

void AppModel::refreshStandaloneDensityAltitude() {
  assign(&State::daStandalone, standaloneDensityAltitude(), Aspect::switches);
}

std::optional<double> AppModel::standaloneDensityAltitude() {
  // The position is looked at first, so a 3-D fix is remembered even while the figure is not shown.
  const std::optional<std::pair<double, double>> position = knownPosition();
  if (!weatherLookup() || isLive() || state_.replay || !position) return std::nullopt;
  weather_->update(position->first, position->second);
  const std::optional<AmbientWeather::Figure> figure = weather_->densityAltitude();
  if (!figure) return std::nullopt;
  return std::round(figure->feet);
}

// A fresh 3-D fix, remembered to two decimals (about a kilometre, enough to find a weather
// station), else the position remembered last.
std::optional<std::pair<double, double>> AppModel::knownPosition() {
  if (state_.gps && state_.gps->isFresh()) {
    if (const std::optional<UBX::Fix> fix = state_.gps->currentFix(); fix && fix->fixType >= 3) {
      const std::string text = NumberText::fixed(fix->latitude, 2) + "," + NumberText::fixed(fix->longitude, 2);
      if (settings_->string(SettingKeys::lastPosition) != text) settings_->set(text, SettingKeys::lastPosition);
      return std::pair(fix->latitude, fix->longitude);
    }
  }
  const std::optional<std::string> saved = settings_->string(SettingKeys::lastPosition);
  if (!saved) return std::nullopt;
  std::vector<double> numbers;
  for (const std::string_view piece : LogText::splitAtCommas(*saved)) {
    if (piece.empty()) continue;
    if (const std::optional<double> number = NumberText::parseFiniteDouble(piece)) numbers.push_back(*number);
  }
  if (numbers.size() != 2) return std::nullopt;
  return std::pair(numbers[0], numbers[1]);
}

bool AppModel::weatherLookup() const { return settings_->bool_(SettingKeys::weather); }

void AppModel::setWeatherLookup(bool on) {
  settings_->set(on ? "1" : "0", SettingKeys::weather);
  saveConnectionSettings();
}

void AppModel::toggleGps() {
  Q_ASSERT(onMainThread());
  std::shared_ptr<GpsSource> gps;
  if (state_.gps) {
    state_.gps->stop();
  } else if (state_.simulate) {
    // The running session's simulator, read through its lock: a session still connecting may be
    // making it right now. Without one the GPS drives a simulated car of its own.
    std::shared_ptr<SimEngine> sim = state_.engine ? state_.engine->sim() : nullptr;
    if (!sim) sim = std::make_shared<SimEngine>();
    gps = std::make_shared<SimGPS>(std::move(sim), [&clock = services_.clock] { return clock.steadySeconds(); });
  } else if (services_.makeCentral) {
    gps = makeDragy();
  }
  assign(&State::gps, gps, Aspect::switches);
  if (state_.engine) state_.engine->setGps(gps);
  refreshGpsLight();
  settings_->set(gps ? "on" : "off", SettingKeys::gps);
}

std::shared_ptr<GpsSource> AppModel::makeDragy() {
  const std::optional<std::string> known = settings_->string(SettingKeys::dragyUUID);
  // 10 asks the meter for 10 fixes a second; every other rate for 25.
  const int hz = settings_->int_(SettingKeys::dragyHz) == 10 ? 10 : 25;
  // The meter tells its choice on its own queue; the setting is written here, on the main thread.
  auto remember = [&executor = services_.executor, model = QPointer<AppModel>(this)](const std::string& id) {
    executor.post([model, id] {
      if (model) model->settings_->set(id, SettingKeys::dragyUUID);
    });
  };
  DragyGPS::Surroundings surroundings{.clock = [&clock = services_.clock] { return clock.steadySeconds(); }};
  return std::make_shared<DragyGPS>(services_.makeCentral, known, hz, std::nullopt, std::move(remember),
                                    std::move(surroundings));
}

void AppModel::setDashboardOn(bool on) {
  Q_ASSERT(onMainThread());
  if (!on) {
    assign(&State::dashboardOn, false, Aspect::switches);
    settings_->set("off", SettingKeys::webDashboard);
    services_.dashboard->stop();
    return;
  }
  const std::optional<std::string> token = dashboardToken();
  if (!token) return;
  if (const std::optional<std::string> failure = serveDashboard(*token)) {
    alertDashboardOff(*failure);
    return;
  }
  settings_->set("on", SettingKeys::webDashboard);
}

std::optional<std::string> AppModel::serveDashboard(const std::string& token) {
  std::optional<std::string> failure = services_.dashboard->start(*this, token);
  assign(&State::dashboardOn, !failure, Aspect::switches);
  return failure;
}

void AppModel::alertDashboardOff(const std::string& failure) {
  services_.prompter.alert("The phone dashboard is off.",
                           failure + ". Another program may hold the port, perhaps Vantrel Log running twice. "
                                     "Once it is free, turn on Logger \u25B8 Phone Dashboard.");
}

void AppModel::copyDashboardLink() {
  const std::optional<std::string> token = dashboardToken();
  if (!token) return;
  const std::vector<std::string> links = services_.dashboard->phoneLinks(*token);
  services_.clipboard.setText(links.empty() ? "http://<this computer>:8733/?token=" + *token : links.front());
}

// The saved token, else a new one, saved. The token is never written to a log.
std::optional<std::string> AppModel::dashboardToken() {
  std::optional<std::string> token = settings_->string(SettingKeys::webToken);
  if (token && token->size() >= shortestToken) return token;
  try {
    token = DashboardRequest::newToken();
  } catch (const Error&) {
    // No secure token, no dashboard: a guessable one would open the write paths to anyone.
    return std::nullopt;
  }
  settings_->set(token, SettingKeys::webToken);
  return token;
}

}  // namespace vantrel

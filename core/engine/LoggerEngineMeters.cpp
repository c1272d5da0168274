// The meters a session opens on the logger thread (the wideband and the oil gauge), and the sensor
// search that looks for them on the other USB serial ports on a thread of its own.

#include <chrono>

#include "definitions/DefinitionText.h"
#include "engine/LoggerEngine.h"
#include "link/SerialPort.h"
#include "meters/CANWideband.h"
#include "meters/SensorSearch.h"
#include "meters/SerialWideband.h"
#include "meters/SlcanAdapter.h"
#include "meters/Wideband.h"
#include "meters/WidebandDevice.h"
#include "meters/WidebandKind.h"
#include "platform/LogText.h"
#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "settings/SettingKeys.h"
#include "sim/SimEngine.h"
#include "sim/SimLM1.h"

namespace vantrel {
namespace {

/// How long the teardown waits for the search to end. The search wakes at once when told; what
/// remains is closing the port it listens on (up to a second) and a device it is just opening.
constexpr double searchEndSeconds = 5.0;

std::shared_ptr<WidebandDevice> serialMeter(const std::string& port, int baud, const WidebandKind& kind) {
  auto link = std::make_unique<SerialPort>(port, baud);
  return std::make_shared<WidebandDevice>(std::move(link), Wideband::make(kind, port));
}

std::shared_ptr<AFRSource> canWideband(const std::string& port, const LoggerEngine::Config& config) {
  std::unique_ptr<SlcanAdapter> adapter = SlcanAdapter::openPath(port);
  if (!adapter->probe()) {
    adapter->shutdown();
    throw LoggerEngine::BadWideband(port + " is not an slcan adapter (no version reply)");
  }
  return std::make_shared<CANWideband>(std::move(adapter), config.canFormat, config.canKbps, config.canID,
                                       [](const std::string& line) { LoggerEngine::log(line); });
}

/// A wideband that has not shown itself to be a working serial meter is still looked for.
bool stillWanted(const std::shared_ptr<AFRSource>& wideband) {
  if (!wideband) return true;
  const auto* device = dynamic_cast<const WidebandDevice*>(wideband.get());
  return device == nullptr || device->frames() == 0;
}

}  // namespace

std::shared_ptr<AFRSource> LoggerEngine::startWideband(const std::string& port, const Config& config,
                                                       std::shared_ptr<SimEngine> sim) {
  if (config.simulate) {
    if (!sim) sim = std::make_shared<SimEngine>();
    return std::make_shared<WidebandDevice>(std::make_unique<SimLM1>(std::move(sim)),
                                            Wideband::make(WidebandKind::innovate, "sim"));
  }
  // Untrimmed on purpose: "can" with blanks around it is no kind at all.
  if (LogText::asciiLowercased(config.widebandKind) == Wideband::canKey) return canWideband(port, config);
  const std::optional<WidebandKind> kind = WidebandKind::forKey(config.widebandKind);
  if (!kind) {
    std::vector<std::string> accepted(WidebandKind::settingValues.begin(), WidebandKind::settingValues.end());
    throw BadWideband("wideband \"" + config.widebandKind + "\" is not a meter this build knows (" +
                      DefinitionText::joined(accepted, ", ") + ")");
  }
  return serialMeter(port, config.widebandBaud >= 1 ? config.widebandBaud : kind->baud, *kind);
}

std::shared_ptr<WidebandDevice> LoggerEngine::startOilGauge(const std::string& port) {
  return serialMeter(port, WidebandKind::innovate.baud, WidebandKind::innovate);
}

void LoggerEngine::startSensorSearch() {
  std::optional<WidebandKind> kind = WidebandKind::forKey(config_.widebandKind);
  if (!config_.widebandPort || !kind || !kind->scannable || kind->polled) kind.reset();
  if (!kind && (config_.noAuxGauge || config_.aux.empty())) return;

  std::set<std::string> excluded;
  for (const std::optional<std::string>& port : {config_.widebandPort, config_.auxPort, openportPath_}) {
    if (port) excluded.insert(*port);
  }
  // A search left over from an earlier run of this engine has been told to end; it ends by itself.
  if (searchThread_.joinable()) searchThread_.detach();
  {
    std::lock_guard guard(lock_);
    searchEnded_ = false;
    searchDone_ = false;
  }
  searchThread_ = std::thread([weak = weak_from_this(), kind, excluded] {
    nameCurrentThread("sensor search");
    const std::shared_ptr<LoggerEngine> engine = weak.lock();
    if (!engine) return;
    engine->sensorSearch(kind, excluded);
    {
      std::lock_guard guard(engine->lock_);
      engine->searchDone_ = true;
    }
    engine->changed_.notify_all();
  });
}

void LoggerEngine::sensorSearch(std::optional<WidebandKind> kind, const std::set<std::string>& excluded) {
  if (!searchSleep(SensorSearch::startDelay)) return;
  const auto goesOn = [this] {
    std::lock_guard guard(lock_);
    return searchGoesOn();
  };
  SensorSearch::Rescan rescan;
  while (true) {
    std::shared_ptr<AFRSource> wideband;
    std::shared_ptr<WidebandDevice> auxDevice;
    {
      std::lock_guard guard(lock_);
      if (!searchGoesOn()) return;
      wideband = wideband_;
      auxDevice = auxDevice_;
    }
    const bool wantWideband = kind && stillWanted(wideband);
    const bool wantOil = !config_.noAuxGauge && !config_.aux.empty() && !(auxDevice && auxDevice->mtsWords()) &&
                         !(wideband && wideband->mtsWords());
    if (!wantWideband && !wantOil) return;

    std::set<std::string> leaveOut = excluded;
    if (auxDevice) leaveOut.insert(auxDevice->port());
    const std::vector<std::string> candidates = SensorSearch::candidatePorts(leaveOut);
    const double now = uptime();
    if (rescan.isDue(candidates, now)) {
      rescan.scanned(candidates, now);
      if (wantOil) findOilGauge(candidates);
      // Afresh: a port may have come or gone while the oil gauge was listened for.
      if (wantWideband && goesOn()) findWideband(*kind, SensorSearch::candidatePorts(leaveOut));
    }
    if (!searchSleep(SensorSearch::pause)) return;
  }
}

void LoggerEngine::findOilGauge(const std::vector<std::string>& candidates) {
  const std::optional<std::string> port =
      SensorSearch::firstPort(candidates, WidebandKind::innovate.baud, SensorSearch::listenMs, SensorSearch::isMTSChain,
                              [this](double seconds) { return searchSleep(seconds); });
  if (!port) return;
  takeOver<WidebandDevice>(auxDevice_, [&] { return startOilGauge(*port); }, *port,
                           {"the oil gauge", "the oil gauge", SettingKeys::auxPort});
}

void LoggerEngine::findWideband(const WidebandKind& kind, const std::vector<std::string>& candidates) {
  const std::optional<std::string> port = SensorSearch::firstPort(
      candidates, kind.baud, SensorSearch::listenMs,
      [&kind](std::span<const std::uint8_t> bytes) { return SensorSearch::hearsKind(bytes, kind); },
      [this](double seconds) { return searchSleep(seconds); });
  if (!port) return;
  takeOver<AFRSource>(wideband_, [&] { return serialMeter(*port, kind.baud, kind); }, *port,
                      {"the wideband", "the " + std::string(kind.name) + " wideband", SettingKeys::widebandPort});
}

template <typename Source>
void LoggerEngine::takeOver(std::shared_ptr<Source>& slot, const std::function<std::shared_ptr<Source>()>& open,
                            const std::string& port, const Found& found) {
  std::shared_ptr<Source> device;
  try {
    device = open();
  } catch (const std::exception& error) {
    log("sensor search: " + found.heard + " was heard on " + port + " but would not open: " + error.what());
    return;
  }
  bool installed = false;
  std::shared_ptr<Source> previous;
  {
    std::lock_guard guard(lock_);
    // Checked in the same hold as the hand-over: once the teardown has begun, nothing is installed.
    installed = searchGoesOn();
    if (installed) previous = std::exchange(slot, device);
  }
  if (!installed) {
    device->stop();
    return;
  }
  if (previous) previous->stop();
  log("sensor search: " + found.name + " is on " + port + "; saved as " + std::string(found.key.name()));
  if (onPortFound_) onPortFound_(found.key, port);
}

bool LoggerEngine::searchGoesOn() const { return running_ && !searchEnded_; }

bool LoggerEngine::searchSleep(double seconds) {
  std::unique_lock guard(lock_);
  return !changed_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return !searchGoesOn(); });
}

void LoggerEngine::endSensorSearch() {
  if (!searchThread_.joinable()) return;
  std::unique_lock guard(lock_);
  searchEnded_ = true;
  changed_.notify_all();
  const bool done =
      changed_.wait_for(guard, std::chrono::duration<double>(searchEndSeconds), [this] { return searchDone_; });
  guard.unlock();
  // Past the bound the thread is left to end by itself; it installs nothing any more.
  if (done) searchThread_.join();
}

}  // namespace vantrel

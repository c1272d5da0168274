// The meters a session opens on the logger thread: the wideband and the oil gauge.

#include "definitions/DefinitionText.h"
#include "engine/LoggerEngine.h"
#include "link/SerialPort.h"
#include "meters/SerialWideband.h"
#include "meters/Wideband.h"
#include "meters/WidebandDevice.h"
#include "meters/WidebandKind.h"
#include "platform/LogText.h"
#include "sim/SimEngine.h"
#include "sim/SimLM1.h"

namespace vantrel {
namespace {

std::shared_ptr<WidebandDevice> serialMeter(const std::string& port, int baud, const WidebandKind& kind) {
  auto link = std::make_unique<SerialPort>(port, baud);
  return std::make_shared<WidebandDevice>(std::move(link), Wideband::make(kind, port));
}

}  // namespace

std::shared_ptr<AFRSource> LoggerEngine::startWideband(const std::string& port, const Config& config,
                                                       std::shared_ptr<SimEngine> sim) {
  if (config.simulate) {
    if (!sim) sim = std::make_shared<SimEngine>();
    return std::make_shared<WidebandDevice>(std::make_unique<SimLM1>(std::move(sim)),
                                            Wideband::make(WidebandKind::innovate, "sim"));
  }
  if (LogText::asciiLowercased(config.widebandKind) == Wideband::canKey) {
    throw BadWideband("the CAN wideband on " + port + " cannot be used yet: this build has no CAN wideband reader");
  }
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

}  // namespace vantrel

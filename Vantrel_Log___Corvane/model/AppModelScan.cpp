// WIDEBAND SCAN: every USB serial port listened to in the background, its lines and findings
// brought to the main thread in the order they were made.

#include <QPointer>

#include <algorithm>
#include <string>
#include <utility>

#include "link/SerialPort.h"
#include "model/AppModel.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "platform/GlobalPool.h"

namespace vantrel {

void AppModel::startWidebandScan() {
  Q_ASSERT(onMainThread());
  if (state_.scanBusy) return;
  assign(&State::scanBusy, true, Aspect::scan);
  assign(&State::scanLines, std::vector<std::string>(), Aspect::scan);
  assign(&State::scanFindings, std::vector<WidebandScan::Finding>(), Aspect::scan);

  // The ports a real session holds, taken now: the scan reads no model state. Any other port this
  // program holds (the oil gauge's, a LISTEN cable's) is locked by its owner and will not open.
  std::vector<std::string> cablePorts;
  std::optional<std::string> widebandPort;
  if (state_.engine && !simulating()) {
    cablePorts = state_.openportPath ? std::vector<std::string>{*state_.openportPath}
                                     : SerialPort::openportCandidates().paths;
    widebandPort = state_.widebandPort;
  }
  WidebandScan::InUse inUse = [cablePorts = std::move(cablePorts),
                               widebandPort = std::move(widebandPort)](const std::string& path) -> std::optional<std::string> {
    if (std::find(cablePorts.begin(), cablePorts.end(), path) != cablePorts.end()) return "Openport";
    if (widebandPort == path) return "wideband";
    return std::nullopt;
  };

  const QPointer<AppModel> model(this);
  // Each line is its own hop and the findings' hop is made after the last line's, so the lines
  // are all shown before the scan ends.
  WidebandScan::LineSink line = [gate = gate_, model](const std::string& text) {
    gate->post([model, text] {
      if (!model) return;
      model->state_.scanLines.push_back(text);
      emit model->changed(Aspect::scan);
    });
  };
  runInBackground([inUse = std::move(inUse), line = std::move(line), ports = scanPorts, gate = gate_, model] {
    std::vector<WidebandScan::Finding> findings = WidebandScan::run(inUse, WidebandScan::listenMs, line, ports);
    gate->post([model, findings = std::move(findings)] {
      if (!model) return;
      model->assign(&State::scanFindings, findings, Aspect::scan);
      model->assign(&State::scanBusy, false, Aspect::scan);
    });
  });
}

}  // namespace vantrel

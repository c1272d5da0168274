/*
 * Picks the serial ports worth hearing, captures bytes from one port after another and lets a test
 * judge each capture. The port list comes from the system or from a replacement source that the
 * whole process shares under a mutex. `Rescan` decides on timing: `isDue` compares against the
 * list and time last given to `scanned`, so each scan must be reported there.
 */
#include "meters/SensorSearch.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <variant>

#include "link/SerialPort.h"
#include "meters/InnovateWideband.h"
#include "platform/LogText.h"

namespace vantrel {
namespace {

struct PortSource {
  std::mutex lock;
  WidebandScan::PortList source;  // none: the system's list
};

PortSource& portSource() {
  static PortSource state;
  return state;
}

std::vector<std::string> listedPorts() {
  WidebandScan::PortList source;
  {
    PortSource& state = portSource();
    std::lock_guard guard(state.lock);
    // Copied under the lock but called after its release, so a slow source blocks nobody and may
    // itself call `setPortSource`.
    source = state.source;
  }
  return source ? source() : WidebandScan::candidatePorts();
}

}  // namespace

std::vector<std::string> SensorSearch::candidatePorts(const std::set<std::string>& leaveOut) {
  const std::vector<std::string> cable = SerialPort::openportCandidates().paths;
  std::vector<std::string> ports = listedPorts();
  std::sort(ports.begin(), ports.end());
  std::erase_if(ports, [&](const std::string& path) {
    return std::find(cable.begin(), cable.end(), path) != cable.end() || leaveOut.contains(path) ||
           LogText::asciiLowercased(path).find("bluetooth") != std::string::npos;
  });
  return ports;
}

bool SensorSearch::isMTSChain(std::span<const std::uint8_t> bytes) {
  // A new decoder for each capture starts its packet count at zero, so packets from different
  // ports never add up to the three needed.
  InnovateWideband decoder("search");
  decoder.feed(bytes);
  return decoder.mtsPackets() >= 3 && decoder.mtsWords() && decoder.mtsWords()->size() > 1;
}

bool SensorSearch::hearsKind(std::span<const std::uint8_t> bytes, const std::optional<WidebandKind>& kind) {
  const std::vector<WidebandScan::Finding> findings = WidebandScan::classify(bytes);
  return std::any_of(findings.begin(), findings.end(), [&](const WidebandScan::Finding& finding) {
    return finding.kind == kind && finding.frames >= 2;
  });
}

std::optional<std::string> SensorSearch::firstPort(const std::vector<std::string>& paths, int baud, int listenMs,
                                                   const Test& test, const WidebandScan::Sleep& sleep) {
  for (const std::string& path : paths) {
    // Remembers that `sleep` asked to end, which stops the whole search; bytes caught before that
    // are not tested.
    bool goOn = true;
    const auto heard = WidebandScan::listen(path, baud, listenMs, [&](double seconds) {
      goOn = sleep(seconds);
      return goOn;
    });
    if (!goOn) return std::nullopt;
    const Bytes* bytes = std::get_if<Bytes>(&heard);
    if (bytes && !bytes->empty() && test(*bytes)) return path;
  }
  return std::nullopt;
}

WidebandScan::PortList SensorSearch::setPortSource(WidebandScan::PortList source) {
  PortSource& state = portSource();
  std::lock_guard guard(state.lock);
  return std::exchange(state.source, std::move(source));
}

bool SensorSearch::Rescan::isDue(const std::vector<std::string>& candidates, double now) const {
  if (!lastScan_) return true;
  // Only additions count: a port that vanished does not bring the scan forward, and one that
  // returns is new only if a scan ran without it.
  const bool newPort = std::any_of(candidates.begin(), candidates.end(), [&](const std::string& path) {
    return std::find(lastPorts_.begin(), lastPorts_.end(), path) == lastPorts_.end();
  });
  return newPort || now >= nextScan_;
}

void SensorSearch::Rescan::scanned(std::vector<std::string> candidates, double now) {
  lastScan_ = now;
  lastPorts_ = std::move(candidates);
  // After a scan at 100 s, an unchanged list is due again at 115 s.
  nextScan_ = now + rescanInterval;
}

}  // namespace vantrel

/*
 * Finds wideband meters by listening to each free serial port at each speed and letting the
 * decoders judge what was heard. For every port and speed, the run captures bytes, offers the same
 * bytes to a new decoder of each scannable kind, and reports the matches as text and as findings.
 * Nothing is sent to a port, so meters that must be asked are left out by their kind's flag.
 */
#include "meters/WidebandScan.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <variant>

#include "link/SerialPort.h"
#include "meters/InnovateWideband.h"
#include "meters/SerialWideband.h"
#include "meters/Wideband.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"

namespace vantrel::WidebandScan {
namespace {

constexpr std::string_view portPrefixes[] = {"ttyUSB", "ttyACM"};
constexpr std::string_view mtxdNote = "an Innovate chain with no wideband in it (the MTX-D?)";

/// AEM's decoder drops the first, probably partial, line, so one more frame is asked of it.
std::int64_t framesNeeded(const WidebandKind& kind) { return kind == WidebandKind::aem ? 3 : 2; }

std::optional<Finding> judge(const WidebandKind& kind, std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<SerialWideband> decoder = Wideband::make(kind, "scan");
  decoder->feed(bytes);
  const auto* innovate = dynamic_cast<const InnovateWideband*>(decoder.get());
  // True when every frame the decoder accepted was also counted as an MTS packet. With 5 frames
  // and 5 packets the ordinary finding is skipped and the one below applies; with 5 frames and 3
  // packets the ordinary one is made.
  const bool onlyMTSWithoutWideband = innovate != nullptr && decoder->frames() == innovate->mtsPackets();
  if (decoder->frames() >= framesNeeded(kind) && !onlyMTSWithoutWideband) {
    // Frames can be accepted without a usable reading, for instance while a sensor heats up. The
    // kind is then still reported, but as not confident and without an AFR.
    const bool readings = decoder->goodFrames() > 0;
    return Finding{std::nullopt, 0, kind, decoder->frames(), readings,
                   readings ? decoder->afr() : std::nullopt, decoder->status(), std::nullopt};
  }
  if (innovate != nullptr && innovate->mtsPackets() >= 2) {
    return Finding{std::nullopt, 0, kind, 0, true, std::nullopt, decoder->status(), std::string(mtxdNote)};
  }
  return std::nullopt;
}

}  // namespace

void Capture::append(std::span<const std::uint8_t> chunk) {
  std::lock_guard guard(lock_);
  // The limit is tested before the append and chunks are never split, so the capture may end up
  // longer than the limit by up to one chunk.
  if (got_.size() <= captureLimit) got_.insert(got_.end(), chunk.begin(), chunk.end());
}

Bytes Capture::got() const {
  std::lock_guard guard(lock_);
  return got_;
}

bool sleepThrough(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return true;
}

std::variant<Bytes, std::string> listen(const std::string& path, int speed, int listenMs, const Sleep& sleep) {
  const auto capture = std::make_shared<Capture>();
  try {
    SerialPort port(path, speed);
    // The callback holds its own share of the capture, so the buffer lives as long as either the
    // port or this function needs it.
    port.setOnBytes([capture](Bytes chunk) { capture->append(chunk); });
    // A negative time counts as zero, and the sleep's result is ignored.
    sleep(std::max(listenMs, 0) / 1000.0);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  // The port's destructor has closed it and ended its reader: the capture is complete.
  return capture->got();
}

std::vector<std::string> candidatePorts() {
  std::vector<std::string> paths;
  for (const std::string_view prefix : portPrefixes) {
    std::vector<std::string> found = SerialPort::devices(prefix);
    paths.insert(paths.end(), found.begin(), found.end());
  }
  // Sorted as text across both prefixes: ttyACM names come before ttyUSB ones, and ttyUSB10 before
  // ttyUSB2.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<Finding> run(const InUse& inUse, int listenMs, const LineSink& line, const PortList& ports) {
  const auto say = [&line](const std::string& text) {
    if (line) line(text);
  };
  std::vector<Finding> findings;
  const std::vector<std::string> paths = ports ? ports() : std::vector<std::string>{};
  if (paths.empty()) {
    say("no serial ports on this computer");
    return findings;
  }
  for (const std::string& path : paths) {
    // Asked before the port is touched, so a port this app is using is never opened a second time.
    // Without an `inUse` function every port counts as free.
    if (const std::optional<std::string> reason = inUse ? inUse(path) : std::nullopt) {
      say(path + ": in use by this app (" + *reason + ")");
      continue;
    }
    for (const int speed : rates) {
      const auto heard = listen(path, speed, listenMs);
      if (const auto* error = std::get_if<std::string>(&heard)) {
        say(path + ": would not open (" + *error + ")");
        // Gives up the port's remaining speeds, so a port that fails is reported once and not once
        // per speed.
        break;
      }
      const Bytes& got = std::get<Bytes>(heard);
      const std::string where = path + " @ " + std::to_string(speed);
      if (got.empty()) {
        say(where + ": silent");
        continue;
      }
      std::vector<Finding> found = classify(got);
      if (found.empty()) say(where + ": " + NumberText::counted(got.size(), "byte") + ", not a wideband this app knows");
      // Several kinds may accept the same bytes, and each is kept. A match does not end the scan
      // of the port either, so its other speeds are still tried.
      for (Finding& finding : found) {
        // Port and speed are unknown to the judging step, and must be filled in before the text is
        // made or it would lack its "port @ speed" start.
        finding.port = path;
        finding.baud = speed;
        say(findingText(finding));
        findings.push_back(std::move(finding));
      }
    }
  }
  return findings;
}

std::vector<Finding> classify(std::span<const std::uint8_t> bytes) {
  std::vector<Finding> findings;
  for (const WidebandKind& kind : WidebandKind::all) {
    if (!kind.scannable) continue;
    if (std::optional<Finding> finding = judge(kind, bytes)) findings.push_back(std::move(*finding));
  }
  return findings;
}

// Builds one line from the parts that are present, such as "/dev/ttyUSB0 @ 9600: AEM, 12
// packet(s), 14.7 AFR". A status other than "ok" follows in brackets and a note after a dash;
// without a kind only the place and the note remain.
std::string findingText(const Finding& finding) {
  std::string text;
  if (finding.port) text += *finding.port + " @ " + std::to_string(finding.baud) + ": ";
  if (!finding.kind) return text + finding.note.value_or("");
  if (!finding.confident) text += "possibly ";
  text += finding.kind->name;
  text += ", " + std::to_string(finding.frames) + " packet(s)";
  if (finding.afr) text += ", " + fixedText(1, *finding.afr) + " AFR";
  if (!finding.status.empty() && finding.status != "ok") text += " (" + finding.status + ")";
  if (finding.note) text += " - " + *finding.note;
  return text;
}

}  // namespace vantrel::WidebandScan

// The texts that say what the logger is doing: the status line, the Log section's footer and the
// identity lines of the DIAG panel. Rebuilt on every redraw.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "definitions/DefinitionText.h"
#include "gps/GpsSource.h"
#include "link/TwinCheck.h"
#include "model/AppModel.h"
#include "model/Clock.h"
#include "platform/IgnoreGcc12Restrict.h"
#include "platform/NumberText.h"

namespace vantrel {

namespace {

using Kind = LoggerEngine::Phase::Kind;
using Part = FooterText::Part;
using Room = Part::Room;
using Start = Part::Start;

std::string romKindLabel(const std::string& kind) {
  if (kind == "cobb") return "COBB flash";
  if (kind == "patch") return "open-source patch";
  if (kind == "stock") return "stock";
  if (kind == "unknown") return "not known";
  return kind;
}

VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
// At least two digits, as the recording clock shows minutes and seconds ("05", "125").
std::string twoDigits(std::int64_t number) { return (number < 10 ? "0" : "") + std::to_string(number); }
VANTREL_IGNORE_GCC12_RESTRICT_END

// The platform's reason at the end of a record fault ("writing pull-….csv failed: No space left on
// device" gives "No space left on device"): what the footer shows of the fault, the whole of which
// is in its hover. A fault without such a reason is its own.
std::string_view faultReason(std::string_view fault) {
  const std::size_t at = fault.rfind(": ");
  return at == std::string_view::npos ? fault : fault.substr(at + 2);
}

// `file` as parts of the footer: its folders, which give way from their start, and its name, kept
// whole. The first of them starts as `start` says.
void appendPath(std::vector<FooterText::Part>& parts, const std::filesystem::path& file, Start start) {
  const std::string whole = file.string();
  const std::string name = file.filename().string();
  const std::string folders = whole.substr(0, whole.size() - name.size());
  if (!folders.empty()) {
    parts.push_back({folders, Room::folders, start});
    start = Start::after;
  }
  parts.push_back({name, Room::kept, start});
}

}  // namespace

StatusLine AppModel::statusLine() const {
  const LoggerEngine::Status& status = state_.status;
  if (state_.replay) {
    const ReplaySource& replay = *state_.replay;
    return {.text = "REPLAY   |   " + replay.name() + "   |   " + ReplaySource::clockText(state_.replayPos) + " of " +
                    ReplaySource::clockText(replay.duration()) + "   |   " + NumberText::general(state_.replaySpeedX, 6) +
                    "x   |   row " + std::to_string(state_.replayIndex + 1) + " of " +
                    std::to_string(replay.rowCount()),
            .replay = true};
  }
  switch (status.phase.kind) {
    case Kind::idle:
      return {.text = "NOT CONNECTED   " + (status.message.empty() ? std::string("press CONNECT") : status.message),
              .trouble = true};
    case Kind::connecting:
      return {.text = "CONNECTING...   " + status.message, .connecting = true};
    case Kind::failed:
      return {.text = "NOT CONNECTED   " + status.phase.message, .trouble = true};
    case Kind::live:
      break;
  }

  std::string text = simulating() ? "SIMULATED ECU - no vehicle attached" : "Openport 2.0  ISO15765 500k";
  text += "   |   ECU " + status.ecuID;
  if (!status.carChannels.empty()) text += " " + status.carChannels;
  text += "   |" + NumberText::fixed(status.hz, 1) + " Hz   |   ";
  text += status.volts ? NumberText::fixed(*status.volts, 1) + " V" : std::string("pin16 -");
  text += "   |   ";
  if (status.lastError) {
    text += *status.lastError;
  } else if (simulating() && !state_.widebandPort) {
    text += "wideband: simulated";
  } else if (state_.widebandPort) {
    text += "wideband: " + status.afrStatus.value_or("-");
  } else {
    text += "no wideband";
  }
  if (state_.gps) text += "   |   " + state_.gps->status();
  return {.text = std::move(text), .trouble = status.lastError.has_value()};
}

FooterText AppModel::footerText() const {
  FooterText footer = footerLines();
  if (footer.hover.empty()) footer.hover = footer.text();
  // The lines have no room for it: the pointer names the note that could not be finished.
  if (const auto& noteFault = state_.status.noteFault) footer.hover += "\n" + *noteFault;
  return footer;
}

FooterText AppModel::footerLines() const {
  const LoggerEngine::Status& status = state_.status;
  if (state_.replay) {
    return {{{"Space play/pause   left/right 5 s", Room::words},
             {"Not recording - no car is being read.", Room::words, Start::spareLine, "   "}}};
  }
  if (status.recording && status.recordStarted) {
    const auto elapsed = services_.clock.wallTime() - *status.recordStarted;
    // A wall clock set back during the recording shows 00:00 rather than a negative time.
    const std::int64_t seconds =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    std::vector<Part> parts{{"recording " + twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60) + "   " +
                             std::to_string(status.rows) + " rows"}};
    appendPath(parts, *status.recording, Start::line);
    return {.parts = std::move(parts), .emphasised = true};
  }
  if (status.recordFault) {
    const std::string& fault = *status.recordFault;
    const std::string lead = "NOT RECORDING - ";
    const std::string again = "F5 tries again";
    return {.parts = {{lead},
                      {std::string(faultReason(fault)), Room::words},
                      {again, Room::optional, Start::spareLine, "   "}},
            .emphasised = true,
            .hover = lead + fault + "\n" + again};
  }
  if (isLive() && status.twinDisagrees) {
    return {.parts = {{"COBB CHANNELS: " + TwinCheck::disagreeWarning(), Room::words},
                      {"DIAG has the numbers", Room::kept, Start::spareLine, "   "}},
            .emphasised = true};
  }
  if (status.lastSaved && status.lastSaved != state_.trashedPull) {
    std::vector<Part> parts{{"saved "}};
    appendPath(parts, *status.lastSaved, Start::after);
    parts.push_back({"   (" + std::to_string(status.rows) + " rows)"});
    return {.parts = std::move(parts)};
  }
  if (isLive()) {
    return {.parts = {{"F5 rec   F6 min/max   F7 layout   F8 logs"},
                      {"F9 diag   F11 full   1-9 pages   Esc close", Room::kept, Start::line}},
            .hints = true};
  }
  return {{{"Plug the Openport into the computer and the car,", Room::words},
           {"key on, then press CONNECT.", Room::words, Start::spareLine, " "}}};
}

std::string AppModel::calibrationLine() const {
  const LoggerEngine::Status& status = state_.status;
  if (!isLive() || !status.fingerprint) return "";
  return "calibration " + status.fingerprint->calID.value_or("not reported") + " · checksum " +
         status.fingerprint->cvn.value_or("not reported") + " · " + romKindLabel(status.romKind);
}

std::string AppModel::definitionsLine() const {
  const LoggerEngine::Status& status = state_.status;
  std::string line = status.carChannels;
  if (!status.definitionSources.empty()) {
    // The map keeps its sources in plain text order already: capitals before small letters.
    std::vector<std::string> sources;
    for (const auto& [source, count] : status.definitionSources) sources.push_back(std::to_string(count) + " from " + source);
    line += " (" + DefinitionText::joined(sources, ", ") + ")";
  }
  if (status.calibrationProfile) line += " · profile for calibration " + *status.calibrationProfile;
  return line;
}

std::string AppModel::unconfirmedLine() const {
  std::vector<std::string> titles;
  for (const std::string& key : state_.status.unconfirmed) titles.push_back(channelTitle(key).title);
  return DefinitionText::joined(titles, ", ");
}

}  // namespace vantrel

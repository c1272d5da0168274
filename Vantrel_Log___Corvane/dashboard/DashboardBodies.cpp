/*
 * Turns the model's state into the JSON texts of the dashboard. A live frame is built once as a
 * JSON value; hasPosition and withoutPosition then let the caller derive a second version without
 * the car's place, and eventBytes turns either one into stream text. The description is built
 * separately for paired and unpaired phones, and leaves out identity and position channels for the
 * latter. Record answers use an ordered JSON type and a more lenient encoding than the rest.
 */
#include "dashboard/DashboardBodies.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/LoggerEngine.h"
#include "gps/GpsKeys.h"
#include "meters/EngineRunTime.h"
#include "model/AppModel.h"
#include "settings/AuxGauge.h"
#include "settings/ParamSet.h"
#include "settings/ParamsStandard.h"

namespace vantrel::DashboardBodies {
namespace {

using Json = nlohmann::json;

// JSON has no NaN or infinity, so such a channel is left out: an rpm of 3000 beside a NaN boost
// gives only the rpm. With nothing left the result is an empty object, not null.
Json numbers(const ChannelValues& values) {
  Json table = Json::object();
  for (const auto& [key, value] : values) {
    if (std::isfinite(value)) table[key] = value;
  }
  return table;
}

Json keyList(const auto& keys) {
  // Starts as an explicit array, so that no keys give [] rather than null.
  Json list = Json::array();
  for (const auto& key : keys) list.push_back(key);
  return list;
}

// Strict: text that is not UTF-8 fails the encoding instead of being sent mangled.
std::optional<std::string> encoded(const Json& table) {
  try {
    return table.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// A missing text and an empty one both read as a dash.
std::string orDash(const std::optional<std::string>& text) { return text && !text->empty() ? *text : "-"; }

bool isPositionKey(std::string_view key) {
  // The string_view makes this compare the text, not the pointers.
  return std::ranges::any_of(positionKeys, [&](const char* position) { return key == position; });
}

/// The channels a live frame may carry besides the parameters and the computed channels, titled as
/// the computer titles them, so the page never has to show a bare key. The position channels only
/// for a paired phone, as in the frames.
Json otherChannels(const AppModel& model, bool paired) {
  std::vector<std::string> keys = {std::string(EngineRunTime::key), "lambda", "da", "da_est"};
  for (const GpsKeys::Column& column : GpsKeys::columns()) keys.emplace_back(column.key);
  for (const AuxChannel& aux : AuxGauge::current()) keys.push_back(aux.key);
  const AppModel::TitleBatch batch(model);
  Json list = Json::array();
  for (const std::string& key : keys) {
    if (!paired && isPositionKey(key)) continue;
    const ChannelTitle title = model.channelTitle(key);
    list.push_back({{"key", key}, {"label", title.title}, {"units", title.units}});
  }
  return list;
}

}  // namespace

Json liveFrame(const AppModel& model) {
  const AppModel::State& state = model.state();
  const double hz = state.status.hz;
  Json frame = Json::object();
  frame["hz"] = hz;
  frame["replay"] = state.replay != nullptr;
  frame["rec"] = model.recording();
  frame["shift"] = model.shiftLightOn();
  frame["danger"] = keyList(state.ext.dangerNow);
  frame["held"] = keyList(state.ext.dangerHeld);
  frame["min"] = numbers(state.ext.min);
  frame["max"] = numbers(state.ext.max);
  frame["afr_status"] = state.status.afrStatus.value_or(model.simulating() ? "simulated" : "none");
  frame["afr_name"] = model.widebandTitle();
  // The time between polls: 20 Hz gives 50 ms. Without a rate it is null, which also avoids
  // dividing by zero.
  frame["poll_ms"] = hz > 0 ? Json(1000.0 / hz) : Json(nullptr);
  // Both keys are set before the sample is looked at, so a frame without a sample still has them.
  frame["afr"] = nullptr;
  frame["v"] = Json::object();
  if (state.sample) {
    // A copy, because the air/fuel value is taken out of it below while the model's sample stays
    // whole.
    ChannelValues values = state.sample->values;
    const auto afr = values.find("afr");
    if (afr != values.end()) {
      // Read before the erase, which invalidates the iterator. A value that is not finite leaves
      // the null in place, and is still removed from the table.
      if (std::isfinite(afr->second)) frame["afr"] = afr->second;
      values.erase(afr);
    }
    frame["v"] = numbers(values);
  }
  return frame;
}

bool hasPosition(const Json& frame) {
  for (const char* table : {"v", "min", "max"}) {
    for (const char* key : positionKeys) {
      // The frame must hold all three tables, as liveFrame builds them: at() throws on a missing
      // one.
      if (frame.at(table).contains(key)) return true;
    }
  }
  return false;
}

// Works on its own copy, so the caller can still send the full frame to paired phones. Erasing a
// key that is absent does nothing.
Json withoutPosition(Json frame) {
  for (const char* table : {"v", "min", "max"}) {
    for (const char* key : positionKeys) frame[table].erase(key);
  }
  return frame;
}

std::optional<std::string> eventBytes(const Json& frame) {
  std::optional<std::string> json = encoded(frame);
  if (!json) return std::nullopt;
  // The empty line ends one server-sent event. The compact dump adds no line breaks and escapes
  // those inside strings, so the JSON stays on a single data line.
  return "data: " + *json + "\n\n";
}

std::string meta(AppModel& model, bool paired) {
  const AppModel::State& state = model.state();
  const LoggerEngine::Status& status = state.status;
  const bool live = status.phase.kind == LoggerEngine::Phase::Kind::live;
  // The engine's own list is a copy taken under its lock: the logger thread sets it when the ECU
  // session opens.
  const std::vector<ParamDef> params =
      state.engine ? state.engine->params() : ParamSet::all(true, ParamSet::custom(model.settings()));

  Json table = Json::object();
  table["link"] = model.simulating() ? "simulated ECU" : "Openport 2.0 (Linux)";
  const std::optional<RomFingerprint>& fingerprint = status.fingerprint;
  table["ecu"] = paired ? orDash(status.ecuID) : "-";
  table["calid"] = paired && fingerprint ? orDash(fingerprint->calID) : "-";
  table["cvn"] = paired && fingerprint ? orDash(fingerprint->cvn) : "-";
  table["rom_kind"] = orDash(status.romKind);
  table["car_channels"] = status.carChannels;
  std::size_t addresses = 0;
  Json list = Json::array();
  for (const ParamDef& param : params) {
    // Totals the addresses of the listed parameters: three with 1, 2 and 4 addresses add up to 7.
    addresses += param.addresses().size();
    // Support is known only in a live session; until then each parameter counts as supported.
    list.push_back({{"key", param.key},
                    {"label", param.name},
                    {"units", param.units},
                    {"supported", !live || state.supported.contains(param.key)}});
  }
  table["addresses"] = addresses;
  table["shift_rpm"] = state.shiftRpm;
  table["params"] = std::move(list);
  Json derived = Json::array();
  for (const ComputedDef& channel : ParamsStandard::computed()) {
    derived.push_back({{"key", channel.key}, {"label", channel.name}, {"units", channel.units}});
  }
  table["derived"] = std::move(derived);
  table["channels"] = otherChannels(model, paired);
  table["unavailable"] = Json::array();
  table["wideband"] = state.widebandPort.value_or(model.simulating() ? "simulated" : "none");
  table["wideband_kind"] = state.widebandKind;
  table["init_hex"] = "";
  return encoded(table).value_or("{}");
}

std::string recordAnswer(bool recording, bool live, const std::optional<std::string>& file,
                         const std::optional<std::string>& error) {
  // The ordered type keeps the keys as inserted, where the plain one would sort them by name.
  nlohmann::ordered_json answer;
  answer["recording"] = recording;
  answer["live"] = live;
  // Written as null when absent, so the answer has the same four keys in each case.
  answer["file"] = file ? nlohmann::ordered_json(*file) : nlohmann::ordered_json(nullptr);
  answer["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
  // A path is bytes: one that is not UTF-8 is sent with its bad bytes replaced rather than lost.
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string notPaired(bool recording) {
  // The answer gives live as false whatever the session does; the reason travels in the error
  // text, and only the recording flag comes from the caller.
  return recordAnswer(recording, false, std::nullopt,
                      "not paired - open the phone link from the computer (Logger > Copy Phone Dashboard "
                      "Link) to use RECORD and RESET here");
}

}  // namespace vantrel::DashboardBodies

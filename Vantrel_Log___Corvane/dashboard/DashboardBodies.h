#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel {

class AppModel;

/// The JSON a phone page reads from the dashboard: the live frame of "/stream", the "/api/meta"
/// description and the answers of the write paths. The live frame and the description are read
/// from the model on the main thread; the answers are plain values.
namespace DashboardBodies {

/// The sample keys that place the car on a map; an unpaired phone never sees them.
inline constexpr const char* positionKeys[] = {"gps_lat", "gps_lon", "gps_alt", "gps_head"};

/// The live frame: poll rate (0 without a session, as during a replay), whether a replay plays,
/// recording and shift flags, danger keys, min/max, the air/fuel status and title, and the latest
/// sample's values ("afr" apart, finite values only).
nlohmann::json liveFrame(const AppModel& model);

/// Whether `frame` carries a position key in its values or extremes.
bool hasPosition(const nlohmann::json& frame);

/// `frame` without the position keys in its values and extremes.
nlohmann::json withoutPosition(nlohmann::json frame);

/// "data: ", the frame's compact JSON and two line feeds; none when the frame cannot be encoded.
std::optional<std::string> eventBytes(const nlohmann::json& frame);

/// The "/api/meta" body: the link, the car's identity, the parameters polled (or that would be)
/// with their support, the computed channels, the other channels a live frame may carry ("channels":
/// key, label and units of the engine run time, lambda, density altitude, GPS and oil-gauge
/// channels) and the wideband. `paired` false gives "-" for the
/// ECU id, calibration id and CVN, which would tell who is near. "{}" when it cannot be encoded.
std::string meta(AppModel& model, bool paired);

/// The answer of "/api/record": {"recording":..,"live":..,"file":..,"error":..} in this order.
std::string recordAnswer(bool recording, bool live, const std::optional<std::string>& file,
                         const std::optional<std::string>& error);

/// The 403 answer of a write path asked by a phone that is not paired.
std::string notPaired(bool recording);

/// The text of a record request that the logger did not answer in time.
inline constexpr const char* noAnswerText = "the logger did not answer";

/// Why a record request does nothing while the computer plays a replay.
inline constexpr const char* replayingText =
    "replaying - not recording: exit the replay on the computer and connect to the car to record";

}  // namespace DashboardBodies
}  // namespace vantrel

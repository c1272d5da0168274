// The display values of the gauges: channel titles, the tile of a channel and the header's small
// readouts. All read-only, run on every redraw.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/OilLight.h"
#include "gps/GpsKeys.h"
#include "meters/EngineRunTime.h"
#include "meters/WidebandKind.h"
#include "model/AppModel.h"
#include "model/MainThread.h"
#include "platform/NumberText.h"
#include "settings/AuxGauge.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "settings/ParamsStandard.h"
#include "settings/SettingKeys.h"

namespace vantrel {

namespace {

// An empty result means either no sample yet or a sample without this key; callers cannot tell the
// two apart.
std::optional<double> valueOf(const std::optional<Sample>& sample, std::string_view key) {
  if (!sample) return std::nullopt;
  const auto found = sample->values.find(key);
  if (found == sample->values.end()) return std::nullopt;
  return found->second;
}

std::optional<ChannelTitle> parameterTitle(const std::vector<ParamDef>& parameters, std::string_view key) {
  for (const ParamDef& parameter : parameters) {
    if (parameter.key == key) return ChannelTitle{parameter.name, parameter.units};
  }
  return std::nullopt;
}

// The value as a whole number, when it is one within the signed 64-bit range: converting anything
// else is undefined.
std::optional<std::int64_t> truncatedWhole(double value) {
  // The limit is written as 2^63 because the largest 64-bit integer, 2^63 - 1, has no exact
  // double. That makes the test lopsided: -2^63 itself fits and passes, while 2^63 does not and is
  // refused.
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(value) || value < -limit || value >= limit) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace


std::vector<ParamDef> AppModel::sessionParameters() const {
  return state_.engine ? state_.engine->params() : std::vector<ParamDef>();
}

std::vector<ParamDef> AppModel::catalogParameters(bool extended) const {
  return ParamSet::all(extended, ParamSet::custom(*settings_));
}

// These channels do not come from the ECU's supported list, so tileText must not test them against
// it; it judges them by what the sample holds instead.
bool AppModel::isNonECUChannel(std::string_view key) {
  return key == "afr" || key == "da" || key.starts_with("gps_") || AuxGauge::rangeOf(key).has_value();
}

// Inside a TitleBatch each key is looked up once and then served from the memo. Outside one, the
// memo lasts for this single call, so a lookup that gets as far as the parameter lists builds them
// again every time. The title is returned by value, so it outlives the batch.
ChannelTitle AppModel::channelTitle(std::string_view key) const {
  if (!titleMemo_) {
    TitleMemo once;
    return findChannelTitle(key, once);
  }
  std::map<std::string, ChannelTitle, std::less<>>& titles = titleMemo_->titles;
  if (const auto found = titles.find(key); found != titles.end()) return found->second;
  return titles.emplace(std::string(key), findChannelTitle(key, *titleMemo_)).first->second;
}

// Batches may nest: only the one that finds no memo creates it, and only that one clears it, so an
// inner batch ending early does not throw away the outer one's titles. Until the outermost ends, a
// changed wideband or parameter list does not show in titles already looked up.
AppModel::TitleBatch::TitleBatch(const AppModel& model) : model_(model), outermost_(!model.titleMemo_) {
  Q_ASSERT(onMainThread());
  if (outermost_) model_.titleMemo_.emplace();
}

AppModel::TitleBatch::~TitleBatch() {
  if (outermost_) model_.titleMemo_.reset();
}

// The first match wins, so the order matters: the session's own parameters come before the
// catalog, and a name in use by the session beats the catalog's. The two parameter lists are
// fetched only when a key gets that far.
ChannelTitle AppModel::findChannelTitle(std::string_view key, TitleMemo& memo) const {
  if (key == "afr") return {widebandTitle(), "AFR"};
  for (const GpsKeys::Channel& gps : GpsKeys::channels()) {
    if (gps.key == key) return {std::string(gps.name), std::string(gps.units)};
  }
  for (const AuxChannel& aux : AuxGauge::current()) {
    if (aux.key == key) return {aux.label, aux.units};
  }
  if (key == "da") return {"Density altitude", "ft"};
  if (key == "lambda") return {"Wideband lambda", "lambda"};
  // An empty list counts as fetched, so without an engine the session is asked only once per memo.
  if (!memo.session) memo.session = sessionParameters();
  if (auto title = parameterTitle(*memo.session, key)) return *title;
  if (!memo.catalog) memo.catalog = catalogParameters(true);
  if (auto title = parameterTitle(*memo.catalog, key)) return *title;
  for (const ComputedDef& computed : ParamsStandard::computed()) {
    if (computed.key == key) return {computed.name, computed.units};
  }
  // The channels every sample, or a sample with a fix, carries besides the ECU's.
  if (key == EngineRunTime::key) return {"Engine run time", "s"};
  if (key == "da_est") return {"Density altitude estimated", ""};
  for (const GpsKeys::Column& column : GpsKeys::columns()) {
    if (column.key == key) return {std::string(column.title), ""};
  }
  // A key nobody knows still gets a caption: "abc" becomes "abc (unknown)".
  return {std::string(key) + " (unknown)", ""};
}

// The name the session reports comes first, but only while there is an engine. Otherwise the
// configured kind decides, and a kind without a known name is shown by its raw key.
std::string AppModel::widebandTitle() const {
  if (state_.engine && state_.status.afrName) return "Wideband / " + *state_.status.afrName;
  if (!state_.widebandPort && !simulating()) return "Wideband";
  if (state_.widebandKind == "can") return "Wideband / CAN";
  if (const std::optional<WidebandKind> kind = WidebandKind::forKey(state_.widebandKind)) {
    return "Wideband / " + std::string(kind->name);
  }
  return "Wideband / " + state_.widebandKind;
}

// Caption, units, range and colours are set before the first early return, so a tile with nothing
// to show is still labelled. The checks then run from channel availability to the sample itself.
TileState AppModel::tileText(std::string_view key, const std::optional<std::string>& title,
                             std::string_view colorWord) const {
  TileState tile;
  ChannelTitle channel = channelTitle(key);
  tile.caption = title ? *title : std::move(channel.title);
  tile.units = std::move(channel.units);
  std::tie(tile.low, tile.high) = Channels::gaugeRange(key);
  const Color ownAccent = Channels::criticalKeys().contains(key) ? Theme::pink : Theme::cyan;
  tile.accent = colorNamed(colorWord, ownAccent);
  tile.colorValue = colorWord != "auto";

  const bool live = isLive();
  if (live && std::find(state_.status.unconfirmed.begin(), state_.status.unconfirmed.end(), key) !=
                  state_.status.unconfirmed.end()) {
    tile.tag = "UNCONFIRMED";
  }
  const bool nonECU = isNonECUChannel(key);
  // Returning here also keeps extremes and danger flags off an unsupported channel's tile.
  if (!nonECU && live && !state_.supported.contains(key)) {
    tile.disabled = true;
    tile.value = "n/a";
    return tile;
  }
  // In a replay this applies to every key, the GPS and wideband ones included.
  if (isReplaying() && !state_.replay->keysPresent().contains(key)) {
    tile.disabled = true;
    return tile;
  }
  if (key == "da" && !live && !isReplaying()) {
    // Density altitude from the weather alone: the sample never feeds it.
    if (state_.daStandalone) {
      tile.reading = state_.daStandalone;
      tile.value = Channels::text(state_.daStandalone, key);
    }
    // Returns even without a weather figure, leaving the tile blank but not disabled.
    return tile;
  }
  if (!state_.sample) return tile;

  const ChannelValues& values = state_.sample->values;
  const bool gps = key.starts_with("gps_");
  // GPS channels stand or fall together by the speed key. Other non-ECU channels each need their
  // own key. An ECU channel missing from one sample is not silent: its value stays blank, but its
  // extremes still show.
  const bool silent = gps ? !values.contains(GpsKeys::speed) : nonECU && !values.contains(key);
  if (silent) {
    tile.disabled = true;
    return tile;
  }
  if (key == "da" && valueOf(state_.sample, "da_est") == 1.0) tile.caption += " (estimate: car sensors)";
  if (const auto found = values.find(key); found != values.end()) {
    tile.reading = found->second;
    tile.value = Channels::text(found->second, key);
    // The warning bands belong to the channel's key alone.
    tile.alert = Channel(std::string(key), "", "", 0, 0, 0).isWarning(found->second);
  }
  if (const auto low = state_.ext.min.find(key); low != state_.ext.min.end()) {
    tile.min = Channels::text(low->second, key);
  }
  if (const auto high = state_.ext.max.find(key); high != state_.ext.max.end()) {
    tile.max = Channels::text(high->second, key);
  }
  tile.danger = state_.ext.dangerNow.contains(key);
  tile.held = state_.ext.dangerHeld.contains(key);
  return tile;
}

// Without a session or a replay, a sample still held does not count as a reading.
std::optional<double> AppModel::currentRpm() const {
  if (!isLive() && !isReplaying()) return std::nullopt;
  return valueOf(state_.sample, "rpm");
}

std::string AppModel::gearText() const {
  if (!isLive() && !isReplaying()) return "-";
  // The ECU's own gear is preferred; either one is formatted as "gear", so they look alike.
  std::optional<double> gear = valueOf(state_.sample, "gear_ecu");
  if (!gear) gear = valueOf(state_.sample, "gear");
  return gear ? Channels::text(gear, "gear") : "-";
}

std::string AppModel::siDriveText() const {
  if (!isLive() && !isReplaying()) return "-";
  const std::optional<double> sidrive = valueOf(state_.sample, "sidrive");
  if (!sidrive) return "-";
  // Fractions are dropped, so 2.9 is matched as 2; a value that is not finite shows "-".
  const std::optional<std::int64_t> mode = truncatedWhole(*sidrive);
  if (!mode) return "-";
  // The numbers come from the settings. If two modes share one, the earlier test wins; an
  // unmatched number is shown as it is.
  if (*mode == settings_->int_(SettingKeys::sidriveI)) return "I";
  if (*mode == settings_->int_(SettingKeys::sidriveS)) return "S";
  if (*mode == settings_->int_(SettingKeys::sidriveSharp)) return "S#";
  return std::to_string(*mode);
}

// Empty means not known, which is different from a lamp that is off.
std::optional<bool> AppModel::oilLightState() const {
  if ((!isLive() && !isReplaying()) || !state_.sample) return std::nullopt;
  return OilLight::state(state_.sample->values, static_cast<double>(settings_->int_(SettingKeys::oilLightPsi)));
}

std::string AppModel::oilLightText() const {
  const std::optional<double> oil = isLive() || isReplaying() ? valueOf(state_.sample, "oil_psi") : std::nullopt;
  if (!oil) return "Oil pressure: no reading - the oil gauge is not connected.";
  const double threshold = static_cast<double>(settings_->int_(SettingKeys::oilLightPsi));
  return "Oil pressure " + NumberText::fixed(*oil, 0) + " psi. Lights under " + NumberText::fixed(threshold, 0) +
         " psi (oil_light_psi in settings.txt) once the engine has run " + NumberText::fixed(OilLight::runSeconds, 0) +
         " s.";
}

// Stored codes are mentioned only when the lamp is on, even if the count is not zero.
std::string AppModel::checkEngineLightText() const {
  if (!state_.cel) return "Check engine light: not known - connect to the car. Click for CODES.";
  if (!state_.cel->milOn) return "Check engine light off. Click for CODES.";
  const int count = state_.cel->count;
  return "Check engine light ON - the ECU reports " + std::to_string(count) + " stored code" +
         (count == 1 ? "" : "s") + ". Click for CODES.";
}

}  // namespace vantrel

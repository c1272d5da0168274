/*
 * Holds the fixed channels, finds gauge ranges by key and turns numbers into text for screens and
 * files. Building a session's list calls the Channel constructors, which come back to the range
 * lookup here for each parameter and computed channel. Display text depends on the key and the
 * size of the value, whereas file text follows one rule for every channel. The function-local
 * statics are built on first use and then only read.
 */
#include "settings/Channels.h"

#include <array>
#include <cmath>

#include "platform/NumberText.h"
#include "settings/AuxGauge.h"
#include "settings/ParamDef.h"
#include "settings/ParamsStandard.h"

namespace vantrel::Channels {
namespace {

constexpr int csvDecimals = 3;
constexpr int csvSignificantDigits = 15;
constexpr double gearNeutralBelow = 0.5;

struct RangeRow {
  std::array<std::string_view, 4> keys;  // unused places are empty
  double low;
  double high;
};

// Searched in order; the first row that holds a key gives its range.
constexpr std::array<RangeRow, 23> builtInRanges = {{
    {{"rpm"}, 0, 8000},
    {{"boost", "boost_ext", "boost_corr"}, -15, 30},
    {{"afr", "af_ratio1"}, 8, 22},
    {{"dam", "dam_ext"}, 0, 1},
    {{"coolant"}, 100, 250},
    {{"intake_temp"}, 32, 212},
    {{"tps", "accel_pos", "inj_duty", "wgdc"}, 0, 100},
    {{"maf"}, 0, 300},
    {{"map", "map_ext"}, 0, 45},
    {{"speed"}, 0, 160},
    {{"calc_load", "load_ext"}, 0, 3},
    {{"ign_timing"}, -5, 40},
    {{"fuel_psi", "fuel_psi_f"}, 0, 80},
    {{"baro"}, 10, 16},
    {{"maf_v", "tgv_l", "tgv_r"}, 0, 5},
    {{"req_torque"}, 0, 400},
    {{"tgv_ratio"}, 0, 1},
    {{"idle_air"}, 0, 20},
    {{"avcs_in_l", "avcs_in_r", "avcs_ex_l", "avcs_ex_r"}, 0, 50},
    {{"af_corr1", "af_learn1", "af_trims_total"}, -25, 25},
    {{"inj_pw"}, 0, 20},
    {{"gear", "gear_ecu"}, 0, 6},
    {{"sidrive"}, 0, 3},
}};

}  // namespace

Channel afr() {
  static const Channel channel("afr", "Wideband AFR", "AFR", 2, 8, 22);
  return channel;
}

Channel lambda() {
  static const Channel channel("lambda", "Wideband Lambda", "lambda", 3, 0.5, 1.5);
  return channel;
}

Channel densityAltitude() {
  static const Channel channel("da", "Density Altitude", "ft", 0, -2000, 8000);
  return channel;
}

const std::set<std::string, std::less<>>& criticalKeys() {
  static const std::set<std::string, std::less<>> keys = {
      "afr", "af_ratio1", "dam_ext", "fb_knock", "fbk", "fine_knock", "fkl_ext", "fuel_press", "fuel_psi", "fuel_psi_f",
  };
  return keys;
}

// An oil-gauge range is asked for first, so it wins over both density altitude and the table.
std::pair<double, double> gaugeRange(std::string_view key) {
  if (const auto range = AuxGauge::rangeOf(key)) return *range;
  if (key == "da") {
    // Read from the channel itself, so the two ends are stated in one place. That channel is built
    // with explicit ends and does not call back into this function.
    const Channel da = densityAltitude();
    return {da.low, da.high};
  }
  for (const RangeRow& row : builtInRanges) {
    for (const std::string_view rowKey : row.keys) {
      // Without the empty test, an empty key would match the first unused place, in the "rpm" row,
      // and get 0 to 8000.
      if (!rowKey.empty() && rowKey == key) return {row.low, row.high};
    }
  }
  return {0, 0};
}

std::vector<Channel> all(const std::vector<ParamDef>& parameters, const std::vector<AuxChannel>& aux) {
  std::vector<Channel> channels;
  // The 2 stands for the wideband and density altitude channels added singly below.
  channels.reserve(parameters.size() + ParamsStandard::computed().size() + aux.size() + 2);
  for (const ParamDef& param : parameters) channels.emplace_back(param);
  for (const ComputedDef& computed : ParamsStandard::computed()) channels.emplace_back(computed);
  channels.push_back(afr());
  for (const AuxChannel& channel : aux) channels.push_back(channel.channel());
  channels.push_back(densityAltitude());
  return channels;
}

std::string text(std::optional<double> value, std::string_view key) {
  if (!value || !std::isfinite(*value)) return "-";
  if (key == "gear" || key == "gear_ecu") {
    // Negative values also give "N". Rounding first turns 2.5 into 3 and leaves the formatter no
    // fraction to round its own way.
    return *value < gearNeutralBelow ? "N" : NumberText::fixed(std::round(*value), 0);
  }
  if (key == "rpm") return wholeNumberText(*value);
  const double magnitude = std::fabs(*value);
  // Decimals are chosen from the unrounded magnitude: 99.96 is below 100, keeps one decimal and
  // shows as "100.0".
  return NumberText::fixed(*value, magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : 2);
}

std::string wholeNumberText(double value) { return NumberText::groupedWhole(value); }

std::string csvText(double value) {
  if (!std::isfinite(value)) return {};
  // 1.0045 has no exact double, so the 15-digit text restores the decimal half before it is
  // rounded to 1.005.
  return NumberText::roundedDecimal(NumberText::general(value, csvSignificantDigits), csvDecimals).value_or("");
}

}  // namespace vantrel::Channels

/*
 * Builds one indented JSON text describing how the program is set up, from its parameters and log
 * header to its danger rules, tuning limits and colours. The parameters are resolved first,
 * because several sections draw on them; the document is then filled section by section, mostly by
 * small helpers. Some sections come from the arguments or shared tables, while others are fixed
 * text that has to be edited by hand when what they describe changes. nlohmann::json sorts object
 * keys, so the order of assignments does not show in the output, but arrays keep the order in
 * which they are filled.
 */
#include "engine/Spec.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/PullWriter.h"
#include "meters/CANFormat.h"
#include "meters/WidebandKind.h"
#include "platform/AppInfo.h"
#include "platform/LocalTime.h"
#include "platform/NumberText.h"
#include "platform/OperatingSystem.h"
#include "replay/LogSet.h"
#include "settings/AuxGauge.h"
#include "settings/BrainSettings.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "settings/ParamsStandard.h"
#include "settings/Settings.h"

namespace vantrel::Spec {
namespace {

using Json = nlohmann::json;

std::string hexAddress(std::uint32_t address) { return "0x" + NumberText::hex(address, 6); }

// Tests ASCII ranges directly, so the locale has no say and the bytes of a non-ASCII character
// count as separators.
bool isIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

Json ssm2() {
  // Fixed text: the 64 is written out here, not taken from SSM2::maxAddressesPerRead, so the two
  // must be kept in step. By the payload formula, a full request of 64 addresses takes 2 + 192 =
  // 194 bytes.
  return {{"init_opcode", "0xAA"},
          {"init_reply", "0xEA"},
          {"read_opcode", "0xA8"},
          {"read_reply", "0xE8"},
          {"max_addresses_per_request", 64},
          {"can_bitmap_offset", 1},
          {"request_payload_bytes", "2 + 3*addresses"}};
}

Json derived() {
  // Started as an array so that an empty list is written as [] and not as null.
  Json list = Json::array();
  for (const ComputedDef& channel : ParamsStandard::computed()) {
    // The expression is the only field rewritten: parameter keys in it become the identifiers from
    // standardIdentifiers, while words without an entry there stay as they are.
    list.push_back({{"key", channel.key},
                    {"label", channel.name},
                    {"units", channel.units},
                    {"expr", renameIdentifiers(channel.expr.source(), standardIdentifiers())}});
  }
  return list;
}

// Gives the header a recording would have: the log set's own columns when one is passed, otherwise
// the whole catalog. The order in which keys are gathered does not matter, since
// PullWriter::header sorts by title and leaves out keys that have none.
Json logHeader(const std::vector<ParamDef>& params, const LogSet* logSet) {
  std::vector<std::string> keys;
  if (logSet) {
    keys = logSet->columnKeys(params, true);
  } else {
    for (const LogSet::Row& row : LogSet::catalog(params)) keys.push_back(row.key);
  }
  return PullWriter::header(keys, Channels::all(params, AuxGauge::current()));
}

Json gearsEntry(const Gears& gears) {
  // The final drive, circumference and ratios belong to the gears passed in; the last two values
  // are constants of the type and the same for any car.
  return {{"final", gears.final},
          {"circumference_m", gears.circumference},
          {"ratios", gears.ratios},
          {"tolerance", Gears::tolerance},
          {"must_beat_runner_up", Gears::mustBeatRunnerUp}};
}

Json dangerRules(const std::vector<DangerRule>& rules) {
  std::vector<std::string> lines;
  for (const DangerRule& rule : rules) lines.push_back(ruleText(rule));
  // Sorted so that the order in which rules are configured does not change the output. The sort
  // compares text, not numbers, so a rule "x > 10" comes before "x > 9"; duplicates stay.
  std::ranges::sort(lines);
  return lines;
}

Json behaviour(const Settings& settings) {
  // Mixes fixed statements with a few values read from the settings, each with its own fallback.
  // The GPS rate can only come out as 10 or 25: a setting of 10 gives 10, and any other number,
  // such as 20, gives 25.
  return {{"replay_never_records", true},
          {"replay_folds_every_crossed_row", true},
          {"perf_min_throttle", settings.int_("perf_min_throttle", 75)},
          {"perf_launch_window_s", 1.5},
          {"perf_rollout_ft", settings.int_("perf_rollout_ft", 0)},
          {"sim_writes_its_own_files", true},
          {"wideband_simulated_only_under_sim", true},
          {"odd_replies_marked_not_discarded", true},
          {"web_dashboard_loopback_unless_lan", false},
          {"gps_frame_heads_speed_from_position", false},
          {"gps_rate_hz", settings.int_("dragy_hz", 25) == 10 ? 10 : 25},
          {"aux_rule_conditions_held_over_gauge_lag_s", 0.3},
          {"startup_intro_overlaps_dashboard", true},
          {"tune_section", true},
          {"rom_export_file_only", true},
          {"can_capture_listen_only", true},
          {"density_altitude", "nws-station-only"},
          {"log_header_order", "time-then-ordinal-by-heading"},
          {"main_board_shows_logged_channels", false},
          {"wideband_kinds", WidebandKind::settingValues},
          {"wideband_can_formats", CANFormat::keys()}};
}

Json brain(const Settings& settings) {
  // Reads the values through BrainSettings rather than by setting name, so its fields are what
  // gets written. The last two entries, the safe direction and the list of things never touched,
  // are fixed text that no setting alters.
  const BrainSettings b(&settings);
  return {{"min_rows", b.minRows},
          {"min_drives", b.minDrives},
          {"agreement", b.agreement},
          {"fuel_pct", b.fuelPct},
          {"lean_pct", b.leanPct},
          {"timing_pull", b.timingPull},
          {"timing_pull_cap", b.timingPullCap},
          {"timing_add", b.timingAdd},
          {"timing_add_epoch", b.timingAddEpoch},
          {"knock_free_drives", b.knockFreeDrives},
          {"boost_step", b.boostStep},
          {"boost_margin", b.boostMargin},
          {"avcs_step", b.avcsStep},
          {"knock_threshold", b.knockThreshold},
          {"knock_min_pedal", b.knockMinPedal},
          {"knock_events", b.knockEvents},
          {"wot_pedal", b.wotPedal},
          {"fill_step", b.fillStep},
          {"break_in_miles", b.breakInMiles},
          {"engine_miles", b.engineMiles},
          {"safe_direction_default", true},
          {"never_touches",
           {"rev limit", "speed limiters", "sensor scalings", "trouble-code switches", "raising any limit"}}};
}

Json aux() {
  Json list = Json::array();
  // Taken from the gauge that is current at the time of the call, not from an argument; logHeader
  // asks for it in the same way, so both sections describe the same channels as long as the gauge
  // does not change between them.
  for (const AuxChannel& channel : AuxGauge::current()) {
    list.push_back({{"key", channel.key},
                    {"label", channel.label},
                    {"units", channel.units},
                    {"word", channel.word},
                    {"lo", channel.lo},
                    {"hi", channel.hi}});
  }
  return list;
}

Json skin() {
  return {{"bg", "#090D1B"},  {"panel", "#111A2C"}, {"line", "#263551"}, {"text", "#F0F7FF"},
          {"dim", "#A0B1C9"}, {"bad", "#FF625D"},   {"cyan", "#46E6E0"}, {"pink", "#FF65BC"}};
}

}  // namespace

std::string json(const std::string& machine, const Settings& settings, const std::vector<DangerRule>& rules,
                 const Gears& gears, const LogSet* logSet, const std::vector<std::string>& slowKeys) {
  // Kept apart from the merged list below because the sidrive section looks only among the custom
  // parameters.
  const std::vector<ParamDef> custom = ParamSet::custom(settings);
  const std::vector<ParamDef> params = ParamSet::all(true, custom);

  nlohmann::json document;
  document["spec_version"] = version;
  document["machine"] = machine;
  document["app"] = AppInfo::name;
  document["platform"] = "linux/" + OperatingSystem::version();
  // Local time to the second, so two documents made from the same settings at different moments
  // still differ here.
  document["generated"] = LocalTime::text(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
  document["ssm2"] = ssm2();
  document["parameters"] = nlohmann::json::array();
  for (const ParamDef& param : params) document["parameters"].push_back(parameterEntry(param));
  document["derived"] = derived();
  document["log_header"] = logHeader(params, logSet);
  document["gears"] = gearsEntry(gears);
  document["danger_rules"] = dangerRules(rules);
  document["behaviour"] = behaviour(settings);
  document["brain"] = brain(settings);
  document["aux"] = aux();
  // The rate and the slow divisor come from the settings, but the slow channels are whatever the
  // caller passed, in the caller's order.
  document["polling"] = {{"target_hz", settings.int_("poll_hz", 25)},
                         {"slow_every", settings.int_("poll_slow_every", 4)},
                         {"slow_channels", slowKeys}};
  // Without a custom parameter of this key the whole section is absent, not null, so a reader has
  // to test for it.
  const auto sidrive = std::ranges::find(custom, "sidrive", &ParamDef::key);
  if (sidrive != custom.end()) {
    document["sidrive"] = {{"address", hexAddress(sidrive->address)},
                           {"I", settings.int_("sidrive_i", 3)},
                           {"S", settings.int_("sidrive_s", 1)},
                           {"S#", settings.int_("sidrive_sharp", 2)}};
  }
  document["skin"] = skin();
  document["pink_channels"] = Channels::criticalKeys();  // a sorted set
  try {
    // dump checks every string strictly and throws on invalid UTF-8, so one bad byte in the
    // machine name, for example, makes the result empty rather than a partial document.
    return document.dump(2);
  } catch (const nlohmann::json::exception&) {
    return {};  // a text that is not UTF-8
  }
}

nlohmann::json parameterEntry(const ParamDef& param) {
  // Each entry carries the same keys: a missing byte index is written as -1 and a missing bit as
  // 0, which a real bit 0 gives too. The expression is left in its own names, unlike those in the
  // derived section.
  return {{"key", param.key},
          {"label", param.name},
          {"units", param.units},
          {"address", hexAddress(param.address)},
          {"length", param.length},
          {"float", param.kind == ParamDef::Kind::float32},
          {"byte_index", param.byteIndex.value_or(-1)},
          {"bit", param.bit.value_or(0)},
          {"expr", param.expr.source()}};
}

std::string ruleText(const DangerRule& rule) {
  const auto comparison = [](const std::string& key, bool greater, double threshold) {
    return key + (greater ? " > " : " < ") + numberText(threshold);
  };
  std::string text = comparison(rule.key, rule.greater, rule.threshold);
  // Each condition gets its own " if ", with no "and" between them: a rule on boost above 18.5
  // with two conditions reads "boost > 18.5 if rpm > 3000 if load > 2".
  for (const DangerRule::Cond& condition : rule.ifs) {
    text += " if " + comparison(condition.key, condition.greater, condition.threshold);
  }
  return text;
}

std::string numberText(double value) {
  // Handled first so that a NaN of either sign gives the same text.
  if (std::isnan(value)) return "nan";
  // Doubles at or beyond 2^63 in size do not fit a 64-bit whole number.
  constexpr double wholeLimit = 9223372036854775808.0;
  // The size test guards the cast below, which is undefined for values outside the 64-bit range.
  // Infinity equals its own rounding, so this test is also what sends it on to to_chars. Whole
  // numbers lose their point: 18.0 becomes "18".
  if (value == std::round(value) && std::abs(value) < wholeLimit) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
  // so the buffer cannot run out and the error code need not be checked.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string renameIdentifiers(std::string_view text, const std::map<std::string, std::string, std::less<>>& names) {
  std::string out;
  std::string identifier;
  // Looks up the gathered word as a whole, so a name inside a longer word is left alone.
  // Replacements go straight to the output and are not scanned again, so two names can be swapped.
  const auto flush = [&] {
    const auto entry = names.find(identifier);
    out += entry != names.end() ? entry->second : identifier;
    identifier.clear();
  };
  for (const char c : text) {
    // Digits count as word characters, so "100" is looked up too and passes unchanged unless it is
    // a name. With rpm mapped to P8, "rpm*2+load" becomes "P8*2+load".
    if (isIdentifierCharacter(c)) {
      identifier += c;
    } else {
      flush();
      out += c;
    }
  }
  // A text that ends in a word has no separator after it; without this call that last word would
  // be lost.
  flush();
  return out;
}

const std::map<std::string, std::string, std::less<>>& standardIdentifiers() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> names;
    // Keeps the source up to its first blank, or all of it when there is none, since substr
    // accepts npos as a length. If a key occurs twice, emplace keeps the first.
    for (const ParamDef& param : ParamsStandard::all()) names.emplace(param.key, param.source.substr(0, param.source.find(' ')));
    return names;
  }();
  return table;
}

}  // namespace vantrel::Spec

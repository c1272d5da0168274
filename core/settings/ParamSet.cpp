/*
 * Merges the built-in parameter tables with definitions written by the user in the settings.
 * `custom` turns the settings text into definitions, cutting it into entries and fields and
 * dropping what does not fit; `all` takes such a list and lays it over the tables by key. Neither
 * keeps state between calls, so a changed setting shows up only once `custom` is called again and
 * its result is passed on.
 */
#include "settings/ParamSet.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/NumberText.h"
#include "platform/LogText.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "settings/SettingKeys.h"
#include "settings/Settings.h"

namespace vantrel::ParamSet {
namespace {

// The fields up to and including the expression, which has index 6; the format and the two gauge
// ends after it may be left out.
constexpr std::size_t requiredFields = 7;

// An optional sign, then hexadecimal digits of either case, fitting 32 bits; "-" only for zero.
// No "0x" prefix and no blanks.
std::optional<std::uint32_t> hexAddress(std::string_view text) {
  // "+FF5B5D" reads like "FF5B5D" and "-0" gives 0, while "-1" gives none.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto value = NumberText::parseHex32(text);
  if (!value || (negative && *value != 0)) return std::nullopt;
  return value;
}

// A whole field as one number in decimal notation ("-1", "2.5", "1e3"); not hexadecimal, "inf" or
// "nan", and only a finite number makes a gauge end.
std::optional<double> gaugeEnd(std::string_view text) {
  const auto value = NumberText::parseDecimal(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Keeps empty pieces, so that fields hold their positions: "a||b" gives three pieces, and an empty
// text gives one empty piece. The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

std::optional<ParamDef> sidrive(const Settings& settings) {
  const auto text = settings.string(SettingKeys::sidriveAddress);
  if (!text) return std::nullopt;
  const auto address = hexAddress(*text);
  if (!address) return std::nullopt;
  return ParamDef("sidrive", "SI-DRIVE", "SI-DRIVE " + addressText(*address) + " (settings.txt)", *address, 1,
                  std::nullopt, std::nullopt, "", "x", "0", ParamDef::Kind::unsigned_, 0.0, 3.0);
}

std::optional<ParamDef> customEntry(std::string_view entry) {
  std::vector<std::string_view> fields = split(entry, '|');
  // Trimmed before the checks, so that a key made only of blanks counts as empty.
  for (auto& field : fields) field = LogText::trimmedBlanks(field);
  if (fields.size() < requiredFields || fields[0].empty()) return std::nullopt;
  const auto address = hexAddress(fields[3]);
  const auto length = NumberText::parseInt64(fields[4]);
  // The range is checked on the 64-bit number, before the cast to int below could cut it. Four
  // bytes are also all that a float32 pattern takes.
  if (!address || !length || *length < 1 || *length > 4) return std::nullopt;
  // Reads a field that may not be there: one beyond the end looks the same as one left empty.
  const auto field = [&fields](std::size_t index) {
    return index < fields.size() ? fields[index] : std::string_view{};
  };
  // An absent or empty format means one decimal.
  const std::string_view format = field(7).empty() ? std::string_view("0.0") : field(7);
  return ParamDef(std::string(fields[0]), std::string(fields[1]),
                  "found by DIAG's value hunt at " + addressText(*address) + " (settings.txt custom_params)", *address,
                  static_cast<int>(*length), std::nullopt, std::nullopt, std::string(fields[2]), fields[6], format,
                  fields[5] == "float32" ? ParamDef::Kind::float32 : ParamDef::Kind::unsigned_, gaugeEnd(field(8)),
                  gaugeEnd(field(9)));
}

}  // namespace

std::vector<ParamDef> custom(const Settings& settings) {
  std::vector<ParamDef> params;
  if (auto param = sidrive(settings)) params.push_back(std::move(*param));
  // Kept in a named string because the entries in the loop are views into it.
  const std::string text = settings.text(SettingKeys::customParams);
  for (const std::string_view entry : split(text, ';')) {
    // A ";" at the end of the text leaves an empty last piece. An entry of blanks alone gets past
    // this test and fails in `customEntry` for having too few fields.
    if (entry.empty()) continue;
    if (auto param = customEntry(entry)) params.push_back(std::move(*param));
  }
  return params;
}

std::vector<ParamDef> all(bool extended, const std::vector<ParamDef>& custom) {
  if (!extended) return ParamsStandard::all();

  std::vector<ParamDef> params;
  std::set<std::string_view> baseKeys;  // views into the built-once tables, which never move
  const auto addRow = [&](const ParamDef& row) {
    // Recorded even when a custom parameter takes the row's place; otherwise the last step would
    // add that parameter a second time.
    baseKeys.insert(row.key);
    const auto mine =
        std::find_if(custom.begin(), custom.end(), [&row](const ParamDef& param) { return param.key == row.key; });
    params.push_back(mine != custom.end() ? *mine : row);
  };
  const auto& replaced = ParamsStandard::replacedByExtended();
  for (const ParamDef& row : ParamsStandard::all()) {
    // A row left out here does not enter `baseKeys` either. A custom parameter with the key
    // "fb_knock" therefore replaces nothing and is appended after the tables.
    if (!replaced.contains(row.key)) addRow(row);
  }
  for (const ParamDef& row : ParamsExtended::all()) addRow(row);
  // Custom parameters that share a key found in no row are all appended; only keys from the tables
  // are filtered.
  std::copy_if(custom.begin(), custom.end(), std::back_inserter(params),
               [&baseKeys](const ParamDef& param) { return !baseKeys.contains(param.key); });
  return params;
}

}  // namespace vantrel::ParamSet

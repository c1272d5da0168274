/*
 * Recognises the titles an Accessport writes in a datalog and turns them into channel keys, a
 * one-line description and a map name. `column` walks the title table in order and lets the first
 * matching name decide, comparing units through `canonicalUnit`. `describe` checks its title with
 * `isInfoTitle`, cuts it into bracket groups and builds its text from them, while `mapName`
 * searches the raw text for its own mark. Both clean the map text with `mapFileName`. The
 * functions share constant tables and nothing else, and the key `column` returns is a view into
 * them.
 */
#include "replay/Accessport.h"

#include <array>
#include <vector>

#include "platform/LogText.h"

namespace vantrel::Accessport {
namespace {

constexpr std::string_view infoPrefix = "AP Info:";
// Has no "[", unlike the mark in `mapName`, because `bracketGroups` has cut the bracket off before
// this is compared.
constexpr std::string_view reflashPrefix = "Reflash:";
constexpr std::string_view mapFileExtension = ".ptm";

// The array size must follow the rows: a surplus row does not compile, while a missing one leaves
// a blank `Title` whose empty name and units would match a title such as "(psi)".
constexpr std::array<Title, 41> knownTitles{{
    {"RPM", "rpm", ""},
    {"Accel Position", "accel_pos", "%"},
    {"Boost", "boost_ext", "psi"},
    {"Man Abs Press", "map_ext", "psi"},
    {"Throttle Pos", "tps", "%"},
    {"Req Torque", "req_torque", ""},
    {"Ignition Timing", "ign_timing", "deg"},
    {"AVCS In Left", "avcs_in_l", "deg"},
    {"AVCS In Right", "avcs_in_r", "deg"},
    {"AVCS Exh Left", "avcs_ex_l", "deg"},
    {"AVCS Exh Right", "avcs_ex_r", "deg"},
    {"Inj Duty Cycle", "inj_duty", "%"},
    {"Calculated Load", "load_ext", "g/rev"},
    {"MAF Volts", "maf_v", "V"},
    {"Mass Airflow", "maf", "g/s"},
    {"MAF", "maf", "g/s"},
    {"TGV Map Ratio", "tgv_ratio", ""},
    {"Idle Airflow", "idle_air", "g/s"},
    {"Wastegate Duty", "wgdc", "%"},
    {"AF Sens 1 Ratio", "af_ratio1", "AFR"},
    {"AF Correction 1", "af_corr1", "%"},
    {"AF 1 Trims Total", "af_trims_total", "%"},
    {"AF Learning 1", "af_learn1", "%"},
    {"Coolant Temp", "coolant", "F"},
    {"Intake Temp", "intake_temp", "F"},
    {"Baro Pressure", "baro", "psi"},
    {"Dyn Adv Mult", "dam_ext", ""},
    {"Fine Knock Learn", "fkl_ext", "deg"},
    {"Feedback Knock", "fbk", "deg"},
    {"Fuel Press Raw", "fuel_psi", "psi"},
    {"Fuel Press Final", "fuel_psi_f", "psi"},
    {"Gear Position", "gear_ecu", ""},
    {"Vehicle Speed", "speed", "mph"},
    {"Ethanol Conc FINAL", "ethanol", "%"},
    {"Ethanol Conc RAW", "ethanol_raw", "%"},
    {"Ethanol Final", "ethanol", "%"},
    {"Ethanol Raw", "ethanol_raw", "%"},
    {"Ethanol Concentration FINAL", "ethanol", "%"},
    {"Ethanol Concentration RAW", "ethanol_raw", "%"},
    {"Ethanol Concentration", "ethanol", "%"},
    {"Ethanol Content", "ethanol", "%"},
}};

std::string_view trimmedOf(std::string_view text, std::string_view characters) {
  const std::size_t start = text.find_first_not_of(characters);
  // Text made up entirely of `characters` ends here, since `substr` throws when given npos. After
  // this test `find_last_not_of` is sure to find a character, at `start` or later.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(characters) - start + 1);
}

/// A map file's name as the Accessport writes it after "Reflash:", without blanks or ".ptm".
std::string_view mapFileName(std::string_view text) {
  std::string_view name = LogText::trimmedBlanks(text);
  // The size test comes first because the subtraction is unsigned: for "abc", 3 - 4 would wrap to
  // a huge offset and `substr` would throw.
  if (name.size() >= mapFileExtension.size() &&
      LogText::equalIgnoringCase(name.substr(name.size() - mapFileExtension.size()), mapFileExtension)) {
    name.remove_suffix(mapFileExtension.size());
  }
  return name;
}

/// The texts inside the title's square brackets, each up to its first "]".
std::vector<std::string_view> bracketGroups(std::string_view title) {
  const auto pieces = LogText::words(title, "[");
  std::vector<std::string_view> groups;
  // Piece 0 is the text before the first "[": `describe` has already checked that the title begins
  // "AP Info:", so it is not a group.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const auto parts = LogText::words(pieces[i], "]");
    // Calling `front` on an empty vector is undefined, so a piece without parts becomes an empty
    // group.
    groups.push_back(parts.empty() ? std::string_view{} : parts.front());
  }
  return groups;
}

/// The model and version of the first bracket group: its first two words, a version word
/// ("v1.7.4.0-17889") without its build number.
std::string modelAndVersion(std::string_view group) {
  std::string text;
  const auto words = LogText::words(group);
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) {
    std::string_view word = words[i];
    // Without a "-" `find` gives npos and the whole word stays. A model such as "AP3-SUB-004"
    // keeps its hyphens because it does not begin with a lower-case "v".
    if (word.starts_with('v')) word = word.substr(0, word.find('-'));
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

}  // namespace

std::span<const Title> titles() { return knownTitles; }

bool isInfoTitle(std::string_view text) { return trimmedOf(text, "\" ").starts_with(infoPrefix); }

std::optional<std::string> describe(std::string_view title) {
  if (!isInfoTitle(title)) return std::nullopt;
  const auto groups = bracketGroups(title);
  std::string description = "Accessport";
  if (!groups.empty()) {
    const std::string words = modelAndVersion(groups.front());
    if (!words.empty()) description += ' ' + words;
  }
  for (const std::string_view group : groups) {
    if (!group.starts_with(reflashPrefix)) continue;
    // The middle dot is spelled as its two UTF-8 bytes.
    description += " \xC2\xB7 ";
    description += mapFileName(group.substr(reflashPrefix.size()));
    break;
  }
  return description;
}

std::optional<std::string_view> column(std::string_view title) {
  const std::string_view trimmed = LogText::trimmedBlanks(title);
  const std::size_t open = trimmed.rfind('(');
  if (!trimmed.ends_with(')') || open == std::string_view::npos) return std::nullopt;
  const std::string_view name = LogText::trimmedBlanks(trimmed.substr(0, open));
  // The last "(" lies before the closing ")", so the length cannot wrap. "Boost (psi)" has 11
  // characters with "(" at 6, giving 11 - 6 - 2 = 3 characters, "psi".
  const std::string_view units = LogText::trimmedBlanks(trimmed.substr(open + 1, trimmed.size() - open - 2));
  for (const Title& known : knownTitles) {
    if (!LogText::equalIgnoringCase(known.name, name)) continue;
    // Both sides are normalised, so "Ignition Timing (°)" agrees with the table's "deg".
    if (known.units.empty() || canonicalUnit(units) == canonicalUnit(known.units)) return known.key;
    return std::nullopt;  // the first name that matches decides
  }
  return std::nullopt;
}

std::optional<std::string> mapName(std::string_view text) {
  constexpr std::string_view mark = "[Reflash:";
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(at + mark.size());
  const std::string_view name = mapFileName(rest.substr(0, rest.find(']')));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::string canonicalUnit(std::string_view units) {
  std::string lowered = LogText::asciiLowercased(units);
  // The degree sign is compared as its two UTF-8 bytes.
  if (lowered == "\xC2\xB0" || lowered == "degrees" || lowered == "deg") return "deg";
  return lowered;
}

}  // namespace vantrel::Accessport

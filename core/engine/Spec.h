#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "danger/DangerRule.h"
#include "settings/Gears.h"
#include "settings/ParamDef.h"

namespace vantrel {

class LogSet;
class Settings;

/// The program's self-description: one JSON document that says what this build settles (the SSM2
/// request constants, every parameter it would poll with its address and conversion, the computed
/// channels, a pull's column titles, the gearing, the danger rules, its behaviour, the break-in
/// settings, the oil-gauge channels, the polling rates, the SI-DRIVE reading, the screen colours and
/// the critical channels), so that other tools can check their own understanding against it.
namespace Spec {

/// The document's format version, written as "spec_version".
inline constexpr int version = 2;

/// The document as pretty-printed UTF-8 JSON, keys of every object sorted. `machine` names the
/// computer; `settings` gives the custom parameters and the values read from it; `rules`, `gears`
/// and `slowKeys` are those in force; `logSet` the logged columns (none: every column of the
/// catalogue). Empty when the document cannot be written (a text that is not UTF-8).
std::string json(const std::string& machine, const Settings& settings, const std::vector<DangerRule>& rules,
                 const Gears& gears, const LogSet* logSet, const std::vector<std::string>& slowKeys);

/// One parameter: key, label, units, address ("0x%06X"), length, float, byte_index (-1 without
/// one), bit (0 without one) and expr (its conversion's text).
nlohmann::json parameterEntry(const ParamDef& param);

/// One danger rule as a line: "boost > 20 if rpm > 3000 if tps > 80".
std::string ruleText(const DangerRule& rule);

/// A whole number plainly ("20", "-5"), any other number in the shortest text that reads back as
/// the same double ("0.35"), not-a-number as "nan"; infinities and whole numbers beyond 64 bits in
/// the shortest text too ("inf", "1e+20").
std::string numberText(double value);

/// `text` with every identifier (a run of letters, digits and "_") that `names` has replaced by its
/// entry; everything else copied as it is.
std::string renameIdentifiers(std::string_view text, const std::map<std::string, std::string, std::less<>>& names);

/// Each standard parameter's key with the first word of its source text ("P8" for "rpm").
const std::map<std::string, std::string, std::less<>>& standardIdentifiers();

}  // namespace Spec
}  // namespace vantrel

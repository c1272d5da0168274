#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ParamDef.h"

/// The extended parameters: thirteen values read straight out of the ECU's RAM at addresses that a
/// COBB Accessport shows, each matched on one ECU, with the tables that go with them. They have no
/// capability bit and are read without that check. Every table is built once, on first use from
/// any thread, and never changes.
namespace vantrel::ParamsExtended {

/// The ECU id (ten upper-case hexadecimal digits of the SSM2 init reply) the extended addresses
/// were matched on.
inline constexpr std::string_view ecuID = "A62A904097";

/// The thirteen extended parameters in their fixed order; each `source` is "COBB E-code " and the
/// address ("COBB E-code 0xFF64C8").
const std::vector<ParamDef>& all();

/// For each extended key, the sentence that says why its address is trusted.
const std::map<std::string, std::string, std::less<>>& evidence();

/// The extended keys that only a COBB flash provides: "ethanol", "fuel_psi", "fuel_psi_f".
const std::set<std::string, std::less<>>& cobbOnlyKeys();

}  // namespace vantrel::ParamsExtended

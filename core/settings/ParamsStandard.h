#pragma once

#include <set>
#include <string>
#include <vector>

#include "settings/ParamDef.h"

/// The built-in tables of the standard SSM2 parameters, the ones every supported ECU announces in
/// the capability bits of its init reply, and of the channels computed from other channels. Each
/// table is built once, on first use from any thread, and never changes.
namespace vantrel::ParamsStandard {

/// The 26 standard parameters, in their fixed order; keys are unique.
const std::vector<ParamDef>& all();

/// The five computed channels, in their fixed order. "gear" names the variable "GEAR", which no
/// channel provides: the calculated gear comes from its own rule, and its expression alone gives
/// no value.
const std::vector<ComputedDef>& computed();

/// The standard keys left out of the polled list when the extended parameters are on, because the
/// extended table reads the same quantity: "fuel_press" (by "fuel_psi") and "fb_knock" (by "fbk").
const std::set<std::string, std::less<>>& replacedByExtended();

}  // namespace vantrel::ParamsStandard

#pragma once

#include <vector>

#include "settings/ParamDef.h"

namespace vantrel {

class Settings;

/// The parameters a session polls: the standard table, with the extended table and the user's own
/// parameters from "settings.txt" merged in when the extended parameters are on.
namespace ParamSet {

/// The user's custom parameters, read afresh from the settings on every call: first the SI-DRIVE
/// parameter when "sidrive_address" holds a hexadecimal address ("FF5B5D"), then one parameter per
/// usable entry of "custom_params", in the text's order. Entries are separated by ";" and read
///   key | name | units | hex address | length 1-4 | kind | expression [| format | gauge min | gauge max]
/// with blanks around each field ignored; kind is "float32" (exactly) or anything else for unsigned.
/// An entry that breaks a rule is skipped without a message; a malformed expression is kept and
/// gives no value.
std::vector<ParamDef> custom(const Settings& settings);

/// The parameters to poll, in polling order. Extended off: the standard table as it is, `custom`
/// unused. Extended on: the standard table without the parameters the extended table replaces,
/// then the extended table; a custom parameter takes the place of the first row of its key (later
/// custom parameters of that key are dropped), and the custom parameters whose keys match no row
/// follow, in their order.
std::vector<ParamDef> all(bool extended, const std::vector<ParamDef>& custom);

}  // namespace ParamSet
}  // namespace vantrel

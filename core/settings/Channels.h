#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/Channel.h"

namespace vantrel {

struct AuxChannel;

/// The catalogue of channels and the three number-to-text rules every screen and file uses. The
/// fixed channels and the critical keys are built once, on first use from any thread; everything
/// here may be called from any thread at once.
namespace Channels {

/// "afr": "Wideband AFR" in "AFR", 2 decimals, gauge 8 to 22.
Channel afr();

/// "lambda": "Wideband Lambda" in "lambda", 3 decimals, gauge 0.5 to 1.5.
Channel lambda();

/// "da": "Density Altitude" in "ft", 0 decimals, gauge -2000 to 8000.
Channel densityAltitude();

/// The ten keys whose tiles take the second (pink) accent: the AFRs, knock, DAM and fuel pressure.
const std::set<std::string, std::less<>>& criticalKeys();

/// The gauge range of a key: an oil-gauge channel of that key (the current mapping) first, so
/// "aux-gauge.txt" may override any built-in range; then density altitude; then the built-in
/// table; (0, 0) for a key without a range.
std::pair<double, double> gaugeRange(std::string_view key);

/// A session's channels, in this order: one per parameter as given, the computed channels, the
/// wideband AFR, one per oil-gauge channel as given, density altitude. Lambda is not listed.
std::vector<Channel> all(const std::vector<ParamDef>& parameters, const std::vector<AuxChannel>& aux);

/// The display text of a gauge value: "-" without a finite value; for "gear" and "gear_ecu" "N"
/// below 0.5, else the whole number (halves away from zero); for "rpm" `wholeNumberText`;
/// otherwise by magnitude "%.0f" from 100, "%.1f" from 10, else "%.2f" ("101", "-12.3", "0.85").
std::string text(std::optional<double> value, std::string_view key);

/// The value rounded half away from zero, with "," between groups of three digits ("1,235",
/// "-3", "0"); "-" for a value that is not finite.
std::string wholeNumberText(double value);

/// A number as files hold it: its "%.15g" digits rounded to three decimals, halves away from zero
/// ("1.0045" gives "1.005"), written plainly ("12", "0.85", "1234.568"), never "-0"; empty for a
/// value that is not finite.
std::string csvText(double value);

}  // namespace Channels
}  // namespace vantrel

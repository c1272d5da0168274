#pragma once

#include <optional>

#include "settings/ChannelValues.h"

/// The oil-pressure lamp: low oil pressure once the engine has run long enough for the pressure to
/// have built up, so cranking and the first seconds after a start never light it.
namespace vantrel::OilLight {

/// The lamp's pressure limit unless the user set another, in psi.
inline constexpr double defaultMinimum = 10.0;
/// How long the engine must have run before low pressure lights the lamp, in seconds.
inline constexpr double runSeconds = 8.0;

/// The lamp for one sample's values: none (unknown) without an "oil_psi" value; on when "run_s"
/// is above `runSeconds` and "oil_psi" below `minimum`, both strictly; off otherwise, also when
/// "run_s" is missing.
std::optional<bool> state(const ChannelValues& values, double minimum);

}  // namespace vantrel::OilLight

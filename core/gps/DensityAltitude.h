#pragma once

#include <optional>

/// Density altitude: the altitude of the standard atmosphere whose air is as dense as the air now.
/// Pure formulas, safe from any thread.
namespace vantrel::DensityAltitude {

/// Density altitude in feet from a pressure in hPa and a temperature in °C, the air's moisture
/// taken from the dew point in °C. Without a dew point, or with one outside -80 °C .. (temperature
/// + 1 °C), the air is taken as dry. None unless the pressure is above 0 and the vapour pressure
/// below a fifth of it, or when the inputs give no finite figure.
std::optional<double> compute(std::optional<double> dewpointC, double pressureHPa, double temperatureC);

/// Density altitude in feet from a pressure in hPa, a temperature in °F and a relative humidity in
/// percent: the dew point is worked out with the Magnus formula (a humidity of 0 or less is dry
/// air). Not-a-number when `compute` gives none.
double fromHumidity(double pressureHPa, double temperatureF, double humidityPercent);

/// The pressure in hPa at `heightM` metres above sea level in the standard atmosphere, given the
/// pressure at sea level.
double pressureAtAltitude(double seaLevelHPa, double heightM);

}  // namespace vantrel::DensityAltitude

#include "gps/DensityAltitude.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel::DensityAltitude {
namespace {

constexpr double hPaPerInchOfMercury = 33.8639;
constexpr double magnusA = 7.5;
constexpr double magnusB = 237.7;

/// Saturation vapour pressure in hPa at `dewpointC` (Magnus, base 10).
double vapourPressure(double dewpointC) {
  return 6.11 * std::pow(10.0, magnusA * dewpointC / (dewpointC + magnusB));
}

}  // namespace

std::optional<double> compute(std::optional<double> dewpointC, double pressureHPa, double temperatureC) {
  // A dew point above the temperature is impossible; more than a degree above it is a bad sensor,
  // not wet air, so it counts as dry rather than inflating the figure.
  const bool moist = dewpointC && *dewpointC >= -80 && *dewpointC <= temperatureC + 1;
  const double vapourHPa = moist ? vapourPressure(*dewpointC) : 0;
  if (!(pressureHPa > 0 && vapourHPa < 0.2 * pressureHPa)) return std::nullopt;

  const double pressureInHg = pressureHPa / hPaPerInchOfMercury;
  const double virtualKelvin = (temperatureC + 273.15) / (1 - 0.378 * vapourHPa / pressureHPa);
  const double rankine = 1.8 * virtualKelvin;
  const double feet = 145366 * (1 - std::pow(17.326 * pressureInHg / rankine, 0.235));
  if (!std::isfinite(feet)) return std::nullopt;
  return feet;
}

double fromHumidity(double pressureHPa, double temperatureF, double humidityPercent) {
  const double temperatureC = (temperatureF - 32) * 5 / 9;
  std::optional<double> dewpointC;
  if (humidityPercent > 0) {
    const double logHumidity = humidityPercent < 100 ? std::log(std::max(humidityPercent, 0.001) / 100) : 0;
    const double gamma = magnusA * temperatureC / (temperatureC + magnusB) * std::numbers::ln10 + logHumidity;
    dewpointC = magnusB * gamma / (magnusA * std::numbers::ln10 - gamma);
  }
  return compute(dewpointC, pressureHPa, temperatureC).value_or(std::nan(""));
}

double pressureAtAltitude(double seaLevelHPa, double heightM) {
  return seaLevelHPa * std::pow((288 - 0.0065 * heightM) / 288, 5.2561);
}

}  // namespace vantrel::DensityAltitude

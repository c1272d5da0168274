#include "gps/DensityAltitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace vantrel {
namespace {

constexpr double standardHPa = 1013.25;

TEST(DensityAltitude, WorkedValues) {
  // Standard sea-level air is 0 ft when dry; moisture makes the air lighter, so the figure rises.
  EXPECT_NEAR(DensityAltitude::compute(std::nullopt, standardHPa, 15).value(), 16.77, 0.01);
  EXPECT_NEAR(DensityAltitude::compute(10, standardHPa, 15).value(), 173.39, 0.01);
  EXPECT_NEAR(DensityAltitude::compute(15, standardHPa, 15).value(), 234.31, 0.01);
  // The same air at 1000 m: the pressure there, then the figure.
  const double at1000m = DensityAltitude::pressureAtAltitude(standardHPa, 1000);
  EXPECT_NEAR(at1000m, 898.684, 0.001);
  EXPECT_NEAR(DensityAltitude::compute(10, at1000m, 15).value(), 4229.62, 0.01);
}

TEST(DensityAltitude, DewPointOutsideItsRangeIsDryAir) {
  const double dry = DensityAltitude::compute(std::nullopt, standardHPa, 15).value();
  // More than 1 °C above the temperature, or below -80 °C: dry.
  EXPECT_EQ(DensityAltitude::compute(17, standardHPa, 15), dry);
  EXPECT_EQ(DensityAltitude::compute(16.01, standardHPa, 15), dry);
  EXPECT_EQ(DensityAltitude::compute(-80.01, standardHPa, 15), dry);
  EXPECT_EQ(DensityAltitude::compute(std::numeric_limits<double>::quiet_NaN(), standardHPa, 15), dry);
  // At the edges the moisture counts.
  EXPECT_GT(DensityAltitude::compute(16, standardHPa, 15).value(), 234.31);
  EXPECT_GT(DensityAltitude::compute(-80, standardHPa, 15).value(), dry);
}

TEST(DensityAltitude, NoFigureWithoutAUsablePressure) {
  EXPECT_EQ(DensityAltitude::compute(10, 0, 15), std::nullopt);
  EXPECT_EQ(DensityAltitude::compute(std::nullopt, -3, 15), std::nullopt);
  EXPECT_EQ(DensityAltitude::compute(std::nullopt, std::numeric_limits<double>::quiet_NaN(), 15), std::nullopt);
  // Vapour pressure of 12.27 hPa (dew point 10 °C) against 61 hPa is more than a fifth: none.
  EXPECT_EQ(DensityAltitude::compute(10, 61, 15), std::nullopt);
  EXPECT_TRUE(DensityAltitude::compute(10, 62, 15).has_value());
  EXPECT_EQ(DensityAltitude::compute(std::nullopt, standardHPa, std::numeric_limits<double>::quiet_NaN()),
            std::nullopt);
}

TEST(DensityAltitude, FromHumidityWorksOutTheDewPoint) {
  // Saturated air has its dew point at the temperature (59 °F is 15 °C).
  EXPECT_NEAR(DensityAltitude::fromHumidity(standardHPa, 59, 100), 234.31, 0.01);
  EXPECT_NEAR(DensityAltitude::fromHumidity(standardHPa, 59, 150), 234.31, 0.01);
  // Half saturated: dew point 4.66 °C.
  EXPECT_NEAR(DensityAltitude::fromHumidity(standardHPa, 59, 50), 125.41, 0.01);
  EXPECT_NEAR(DensityAltitude::fromHumidity(standardHPa, 59, 0), 16.77, 0.01);
  EXPECT_NEAR(DensityAltitude::fromHumidity(standardHPa, 59, -5), 16.77, 0.01);
  EXPECT_TRUE(std::isnan(DensityAltitude::fromHumidity(0, 59, 50)));
}

TEST(DensityAltitude, PressureAtAltitude) {
  EXPECT_DOUBLE_EQ(DensityAltitude::pressureAtAltitude(standardHPa, 0), standardHPa);
  EXPECT_NEAR(DensityAltitude::pressureAtAltitude(1000, -400), 1048.37, 0.01);
  EXPECT_LT(DensityAltitude::pressureAtAltitude(standardHPa, 44000), 0.001);
}

}  // namespace
}  // namespace vantrel

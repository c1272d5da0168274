/*
 * Checks the oil lamp's decision from one set of channel values and a minimum pressure: lit, dark
 * or not known. Both limits are strict, so exactly 8 s of running or exactly the minimum leaves it
 * dark.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/OilLight.h"

namespace vantrel {
namespace {

struct LampCase {
  const char* name;
  ChannelValues values;
  double minimum;
  // nullopt means there is no oil pressure to judge. A missing run time is different: the lamp is
  // then known to be dark, even at 2 psi.
  std::optional<bool> expected;
};

TEST(OilLight, LowPressureLightsTheLampOnceTheEngineHasRunMoreThanEightSeconds) {
  const std::vector<LampCase> cases = {
      {"no values", {}, 10, std::nullopt},
      {"no oil pressure", {{"run_s", 60}, {"rpm", 3000}}, 10, std::nullopt},
      {"no run time", {{"oil_psi", 2}}, 10, false},
      {"just started", {{"oil_psi", 9}, {"run_s", 8}}, 10, false},
      {"running", {{"oil_psi", 9}, {"run_s", 8.5}}, 10, true},
      {"at the minimum", {{"oil_psi", 10}, {"run_s", 60}}, 10, false},
      {"just below it", {{"oil_psi", 9.99}, {"run_s", 60}}, 10, true},
      {"healthy", {{"oil_psi", 45}, {"run_s", 60}}, 10, false},
      {"a higher minimum", {{"oil_psi", 15}, {"run_s", 60}}, 20, true},
  };
  for (const auto& c : cases) EXPECT_EQ(OilLight::state(c.values, c.minimum), c.expected) << c.name;
}

TEST(OilLight, Constants) {
  EXPECT_EQ(OilLight::defaultMinimum, 10.0);
  EXPECT_EQ(OilLight::runSeconds, 8.0);
}

}  // namespace
}  // namespace vantrel

/*
 * Works through a list of channel definitions in order and writes each result into the table it
 * reads from; the gear comes from the gearing, the others from their expressions.
 */
#include "link/Computer.h"

#include <cmath>

#include "settings/ParamsStandard.h"

namespace vantrel {
namespace {

constexpr std::string_view gearKey = "gear";

}  // namespace

void Computer::derive(ChannelValues& values) const { derive(values, ParamsStandard::computed()); }

void Computer::derive(ChannelValues& values, const std::vector<ComputedDef>& channels) const {
  for (const ComputedDef& computed : channels) {
    if (computed.key == gearKey) {
      const auto rpm = values.find("rpm");
      const auto speed = values.find("speed");
      if (rpm != values.end() && speed != values.end()) {
        values.insert_or_assign(computed.key, gears.calculatedGear(rpm->second, speed->second));
      }
      // Skips the expression even when rpm or speed is missing, so a gear already in the table
      // stays.
      continue;
    }
    const auto result = computed.expr.evaluate(values);  // none when not valid or an input is missing
    if (result && std::isfinite(*result)) values.insert_or_assign(computed.key, *result);
  }
}

}  // namespace vantrel

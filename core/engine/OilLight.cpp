/*
 * Tells from one sample's channel values whether the oil lamp is lit, dark or cannot be judged.
 */
#include "engine/OilLight.h"

namespace vantrel::OilLight {

std::optional<bool> state(const ChannelValues& values, double minimum) {
  const auto oil = values.find("oil_psi");
  if (oil == values.end()) return std::nullopt;
  const auto run = values.find("run_s");
  return run != values.end() && run->second > runSeconds && oil->second < minimum;
}

}  // namespace vantrel::OilLight

/*
 * Measures an unbroken run by remembering its start: samples above 400 rpm at 10 s and 18 s give
 * 0, then 8, and one at 400 rpm forgets the start.
 */
#include "meters/EngineRunTime.h"

namespace vantrel {

double EngineRunTime::update(std::optional<double> rpm, double now) {
  if (!rpm || !(*rpm > minRpm)) {  // also a not-a-number
    since.reset();
    return 0;
  }
  if (!since || *since > now) {
    since = now;
    return 0;
  }
  return now - *since;
}

double EngineRunTime::addTo(ChannelValues& values, double now) {
  const auto rpm = values.find("rpm");
  const double runTime = update(rpm == values.end() ? std::nullopt : std::optional(rpm->second), now);
  values.insert_or_assign(std::string(key), runTime);
  return runTime;
}

}  // namespace vantrel

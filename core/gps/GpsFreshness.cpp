/*
 * Restarts the age only when the time of week changes; a missing fix leaves it running.
 */
#include "gps/GpsFreshness.h"

namespace vantrel {

GpsFreshness::Answer GpsFreshness::update(const std::optional<UBX::Fix>& fix, double now) {
  if (!fix) return {};
  if (!tow || *tow != fix->timeOfWeek) {
    tow = fix->timeOfWeek;
    at = now;
  }
  const double age = now - at;
  return {age <= window, age};
}

}  // namespace vantrel

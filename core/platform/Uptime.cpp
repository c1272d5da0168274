/*
 * Reads the steady clock as fractional seconds; only differences carry meaning.
 */
#include "platform/Uptime.h"

#include <chrono>

namespace vantrel {

double uptime() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vantrel

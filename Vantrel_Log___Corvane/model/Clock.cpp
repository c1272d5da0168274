/*
 * Forwards each clock call to the system's uptime or the standard library.
 */
#include "model/Clock.h"

#include <thread>

#include "platform/Uptime.h"

namespace vantrel {

double SystemClock::steadySeconds() const { return uptime(); }

std::chrono::system_clock::time_point SystemClock::wallTime() const { return std::chrono::system_clock::now(); }

void SystemClock::sleep(double seconds) {
  // A NaN fails this test too and returns at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace vantrel

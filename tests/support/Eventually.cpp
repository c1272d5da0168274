/*
 * Polls a condition on the calling thread against the uptime clock, testing it before the
 * deadline, so it runs at least once.
 */
#include "support/Eventually.h"

#include <chrono>
#include <thread>

#include "platform/Uptime.h"

namespace vantrel::test {

bool eventually(const std::function<bool()>& condition, double timeoutSeconds) {
  const double deadline = uptime() + timeoutSeconds;
  while (!condition()) {
    if (uptime() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vantrel::test

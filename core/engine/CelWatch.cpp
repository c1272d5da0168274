/*
 * Spaces out reads by throttle and elapsed time, then compares each good result with the one
 * before.
 */
#include "engine/CelWatch.h"

namespace vantrel {

bool CelWatch::shouldPoll(std::optional<double> throttle, double now) {
  if (throttle && *throttle > throttleLimit) return false;
  if (lastAttempt && now - *lastAttempt < interval) return false;
  // Refused calls never get here, so asking often does not postpone the next read.
  lastAttempt = now;
  return true;
}

bool CelWatch::record(const std::optional<DTC::Status>& result) {
  if (!result || !result->read) {
    if (++misses >= missesToClear) status.reset();
    return false;
  }
  misses = 0;
  const bool changed = lastKnown && (lastKnown->milOn != result->milOn || lastKnown->count != result->count);
  status = result;
  lastKnown = result;
  return changed;
}

}  // namespace vantrel

/*
 * Decides, for `finishRun`, whether a run has any time worth keeping.
 */
#include "gps/PerfRun.h"

#include <cmath>

namespace vantrel {

bool PerfRun::hasTimes() const {
  for (const double time : {t60, t100, t60ft, tEighth, tQuarter}) {
    if (!std::isnan(time)) return true;
  }
  return false;
}

}  // namespace vantrel

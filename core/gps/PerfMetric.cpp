/*
 * Lists the run figures that `finishRun` checks for bests, each tied to its `PerfRun` field by a
 * member pointer. Renaming a key would detach bests already saved under it.
 */
#include "gps/PerfMetric.h"

namespace vantrel {
namespace {

constexpr PerfMetric metrics[] = {
    {"t60", "0 - 60 mph", "s", true, &PerfRun::t60},
    {"t100", "0 - 100 mph", "s", true, &PerfRun::t100},
    {"t60ft", "60 ft", "s", true, &PerfRun::t60ft},
    {"eighth", "1/8 mile", "s", true, &PerfRun::tEighth},
    {"trap8", "1/8 trap", "mph", false, &PerfRun::trapEighth},
    {"quarter", "1/4 mile", "s", true, &PerfRun::tQuarter},
    {"trap4", "1/4 trap", "mph", false, &PerfRun::trapQuarter},
};

}  // namespace

std::span<const PerfMetric> PerfMetric::all() { return metrics; }

}  // namespace vantrel

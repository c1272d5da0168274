#pragma once

#include "model/TileState.h"

namespace vantrel {

/// How far the reading stands in the gauge's range, 0 to 1: (reading − low) / (high − low)
/// clamped, and 0 for a disabled gauge, a missing reading, a range whose high end is not above its
/// low end, or a quotient that is not a number.
double gaugeFraction(const TileState& s);

}  // namespace vantrel

/*
 * Maps a reading onto its gauge's range: 12.5 in 10 to 20 gives 0.25.
 */
#include "model/GaugeFraction.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

double gaugeFraction(const TileState& s) {
  if (s.disabled || !s.reading || !(s.high > s.low)) return 0;
  const double fraction = (*s.reading - s.low) / (s.high - s.low);
  // `std::clamp` hands a NaN back unchanged, so it is caught first.
  if (std::isnan(fraction)) return 0;
  return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace vantrel

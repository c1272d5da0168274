#pragma once

#include <cstdint>
#include <optional>

#include "gps/UBX.h"

namespace vantrel {

/// Whether the fix a source hands out is a new one: a fix counts as fresh for a short window after
/// its time of week was first seen, so a source that keeps handing out its last fix goes stale even
/// while the source itself still answers fresh. Owned by its caller (one per logging session).
struct GpsFreshness {
  /// How long a time of week stays fresh after it was first seen, in seconds; the edge is fresh.
  static constexpr double window = 0.35;

  struct Answer {
    bool fresh = false;
    double age = 0;  ///< seconds since the fix's time of week was first seen; meaningless without a fix
  };

  std::optional<std::uint32_t> tow;  ///< the last time of week seen
  double at = 0;                     ///< when `tow` was first seen, steady-clock seconds

  /// Notes `fix` at `now` (steady-clock seconds, such as `uptime()`) and answers whether it is
  /// fresh. No fix is never fresh.
  Answer update(const std::optional<UBX::Fix>& fix, double now);
};

}  // namespace vantrel

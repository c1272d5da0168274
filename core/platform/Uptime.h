#pragma once

#include <functional>

namespace vantrel {

/// Seconds on the steady clock since an arbitrary fixed moment. Every interval, freshness test,
/// time-out and deadline uses it: it never jumps when the wall clock is set.
double uptime();

/// A source of uptime seconds. Parts whose timing tests must pin take one, defaulting to `uptime`.
using UptimeClock = std::function<double()>;

}  // namespace vantrel

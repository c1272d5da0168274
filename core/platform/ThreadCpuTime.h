#pragma once

namespace vantrel {

/// The processor time the calling thread has used so far, user and system, in seconds: what a
/// thread costs, apart from the time it spends waiting.
double threadCpuTime();

}  // namespace vantrel

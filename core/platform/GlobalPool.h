#pragma once

#include <functional>

namespace vantrel {

/// Runs `work` on one of a few shared background threads ("global pool"), for jobs that need no
/// order of their own: ROM analysis, the wideband scan, summaries of the pulls list. The pool lives
/// as long as the process.
void runInBackground(std::function<void()> work);

}  // namespace vantrel

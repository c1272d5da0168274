#pragma once

#include <functional>

namespace vantrel::test {

/// Waits, without spinning, until `condition` holds on the real clock; false when `timeoutSeconds`
/// passed first. For work that other threads finish; never a timing test in itself.
bool eventually(const std::function<bool()>& condition, double timeoutSeconds = 5);

}  // namespace vantrel::test

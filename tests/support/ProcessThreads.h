#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

/// The kernel name of the calling thread.
std::string currentThreadName();

/// The kernel names of this process's threads right now (what `top -H` shows).
std::vector<std::string> threadNames();

/// How many file descriptors this process holds open right now.
std::size_t openDescriptorCount();

/// The file descriptors this process holds open right now, the one that lists them included.
std::vector<int> openDescriptors();

/// Waits until no thread of this process carries `kernelName`; false when one still does after
/// `timeoutSeconds`. Shows that a worker has really ended rather than spinning on.
bool waitUntilNoThreadNamed(std::string_view kernelName, double timeoutSeconds = 5);

}  // namespace vantrel::test

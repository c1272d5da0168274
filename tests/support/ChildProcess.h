#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vantrel::test {

/// Runs `body` in a forked child process and returns the text it returned; none when the child did
/// not finish normally (it threw, crashed or was killed). For what a test must not do to its own
/// process: move into a new network namespace, forbid itself a system call.
std::optional<std::string> inChildProcess(const std::function<std::string()>& body);

}  // namespace vantrel::test

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

/// What a test run again inside a udev testbed gave.
struct TestbedRun {
  int status = 0;      ///< the child's exit status: 0 when every check passed
  std::string output;  ///< everything the child printed
};

/// True in a process umockdev started, where libudev and /sys show the testbed's devices alone.
bool inUdevTestbed();

/// Runs the calling test again in a child process that sees `devices` (umockdev's text form of
/// devices, attributes and properties) as the machine's udev devices. None when umockdev is not
/// installed or cannot run on this machine.
std::optional<TestbedRun> rerunInUdevTestbed(std::string_view devices);

}  // namespace vantrel::test

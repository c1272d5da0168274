#pragma once

#include <string>
#include <string_view>

/// The running operating system, named for the texts that say where a file was made.
namespace vantrel::OperatingSystem {

/// "Linux " and the kernel's version as three numbers ("Linux 6.1.0"), from `uname`.
std::string name();

/// The kernel's version as three numbers ("6.1.0"), from `uname`.
std::string version();

/// The leading "major.minor.patch" of a kernel release ("6.1.0-18-amd64" gives "6.1.0"); a missing
/// number is 0 ("6.8" gives "6.8.0"), and a release without a leading number gives "0.0.0".
std::string versionText(std::string_view release);

}  // namespace vantrel::OperatingSystem

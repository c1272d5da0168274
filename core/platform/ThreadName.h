#pragma once

#include <string>
#include <string_view>

namespace vantrel {

/// The form of a thread name that the kernel keeps: at most 15 bytes, a device path shortened to its
/// last component ("serial /dev/ttyACM0" becomes "serial ttyACM0"), never cut inside a character.
std::string kernelThreadName(std::string_view name);

/// Names the calling thread, as debuggers and `top -H` show it.
void nameCurrentThread(std::string_view name);

}  // namespace vantrel

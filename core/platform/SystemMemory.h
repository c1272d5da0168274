#pragma once

#include <cstdint>

namespace vantrel {

/// The bytes of memory the system can give the program now without swapping: the kernel's
/// "MemAvailable" estimate, else the free pages. What a reader of a large file weighs a file's needs
/// against before it asks for them.
std::uint64_t availableMemory();

}  // namespace vantrel

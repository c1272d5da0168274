#pragma once

#include <cstddef>

namespace vantrel::test {

/// The bytes this process has allocated and not yet freed, as the program asked for them: the
/// allocator's own count, which neither a sanitizer's shadow memory nor its quarantine inflates.
/// What a structure holds is the rise of this count from before it was built to after.
std::size_t heapInUse();

}  // namespace vantrel::test

#include "support/HeapInUse.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef VANTREL_SANITIZER_ALLOCATOR
// GCC's sanitizers have the function but not the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vantrel::test {

std::size_t heapInUse() {
#ifdef VANTREL_SANITIZER_ALLOCATOR
  // A sanitizer brings its own allocator, which counts the bytes handed out.
  return __sanitizer_get_current_allocated_bytes();
#else
  // glibc: the chunks in use in every arena, and the large blocks it maps on their own.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace vantrel::test

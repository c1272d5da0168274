#pragma once

#include <string>
#include <vector>

namespace vantrel::test {

/// Makes every `fsync` of this test program take `seconds` longer for the life of the object, as
/// on a slow USB stick, and keeps count of them: the sync itself is the system's, made after the
/// wait, so it syncs as it should. The test program's own `fsync` stands in for the C library's, to
/// which it hands the sync; while no `SlowSync` lives it adds nothing. One at a time; a `seconds`
/// of 0 only counts.
class SlowSync {
 public:
  explicit SlowSync(double seconds);
  ~SlowSync();

  SlowSync(const SlowSync&) = delete;
  SlowSync& operator=(const SlowSync&) = delete;

  /// The syncs begun while this object lived.
  int syncs() const;
  /// The syncs that have returned, of those.
  int finished() const;
  /// The name of the thread each of those syncs began on, in the order they began.
  std::vector<std::string> threads() const;
};

}  // namespace vantrel::test

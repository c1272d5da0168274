#pragma once

namespace vantrel::test {

/// Makes every `fsync` of this test program take `seconds` longer for the life of the object, as
/// on a slow USB stick: the sync itself is the system's, made after the wait, so it syncs as it
/// should. The test program's own `fsync` stands in for the C library's, to which it hands the
/// sync; while no `SlowSync` lives it adds nothing. One at a time.
class SlowSync {
 public:
  explicit SlowSync(double seconds);
  ~SlowSync();

  SlowSync(const SlowSync&) = delete;
  SlowSync& operator=(const SlowSync&) = delete;

  /// The syncs begun while this object lived.
  int syncs() const;
};

}  // namespace vantrel::test

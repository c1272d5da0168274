#pragma once

#include <string>
#include <vector>

namespace vantrel::test {

/// Makes every `fsync` of this test program take `seconds` longer for the life of the object, as
/// on a slow USB stick, and keeps count of them: the sync itself is the system's, made after the
/// wait, so it syncs as it should. The test program's own `fsync` stands in for the C library's, to
/// which it hands the sync; while no `SlowSync` lives it adds nothing. One at a time; a `seconds`
/// of 0 only counts.
///
/// Or, made `held`, it holds every sync of a file whose path holds a part of a name until
/// `release`, as a stick that stopped answering holds a save: the moment "while that file is being
/// saved" lasts as long as the test needs, to kill the program in it or to outlast a bound. Other
/// files sync as ever. Made in a forked child, it holds that child's syncs.
class SlowSync {
 public:
  explicit SlowSync(double seconds);

  struct Held {
    std::string namePart;  ///< what the path of a held file holds: ".note.txt.vantrel-save-", say
  };
  explicit SlowSync(Held held);

  /// Lets what is held go on.
  ~SlowSync();

  SlowSync(const SlowSync&) = delete;
  SlowSync& operator=(const SlowSync&) = delete;

  /// The syncs begun while this object lived: slowed, or held so far.
  int syncs() const;
  /// The syncs that have returned, of those.
  int finished() const;
  /// The name of the thread each of those syncs began on, in the order they began.
  std::vector<std::string> threads() const;

  /// Waits until a sync is held; false when none was within `seconds`.
  bool waitForHeld(double seconds) const;

  /// Lets every held sync, and every later one, go on.
  void release();
};

}  // namespace vantrel::test

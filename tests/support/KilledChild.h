#pragma once

#include <sys/types.h>

#include <functional>

namespace vantrel::test {

/// A forked child process that works until it is killed with SIGKILL, telling the parent a running
/// count as it goes (how many rows it has written, say), so a test can check what a sudden death
/// leaves behind.
class KilledChild {
 public:
  /// Tells the parent the count so far.
  using Report = std::function<void(long count)>;

  /// Forks a child that runs `body` with its report; the child never returns into the test runner.
  explicit KilledChild(const std::function<void(const Report& report)>& body);
  /// Kills the child when it was not killed yet.
  ~KilledChild();

  KilledChild(const KilledChild&) = delete;
  KilledChild& operator=(const KilledChild&) = delete;

  bool forked() const { return child_ > 0; }

  /// Kills the child with SIGKILL and waits for it; true when that signal ended it.
  bool kill();

  /// Waits, the child still running, until it has reported `count` or more; false when it did not
  /// within `seconds` (or died first).
  bool waitForReport(long count, double seconds);

  /// The last count the child reported before it died; 0 when none. Call after `kill`.
  long lastReport();

 private:
  pid_t child_ = -1;
  int reports_ = -1;  // the reading end of the report pipe
  long last_ = 0;     // the last report read
};

}  // namespace vantrel::test

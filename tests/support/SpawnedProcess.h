#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

/// Another program run beside the test (curl, a browser driver), in a process group of its own so
/// that whatever it starts ends with it. Its standard output goes to a file, its errors are kept
/// out of the test's output.
class SpawnedProcess {
 public:
  /// What the program starts with besides its arguments.
  struct Setup {
    /// Where its standard output goes.
    std::filesystem::path output = "/dev/null";
    /// "NAME=value" entries that replace or add to this process's environment.
    std::vector<std::string> environment;
    /// The largest file it may write, in bytes (`ulimit -f`), with the signal of that limit
    /// (SIGXFSZ) at its default, so a write past it ends the program unless the program itself
    /// ignores the signal; none: as this process.
    std::optional<rlim_t> fileSizeLimit;
  };

  /// Starts `argv` (the program looked up on PATH, or given by its path) as `setup` says. Fails
  /// the test, and stays not started, when the program cannot be run.
  SpawnedProcess(const std::vector<std::string>& argv, const Setup& setup);
  /// Starts `argv` with its output written to `output`.
  explicit SpawnedProcess(const std::vector<std::string>& argv, const std::filesystem::path& output = "/dev/null")
      : SpawnedProcess(argv, Setup{.output = output}) {}
  /// Kills the whole group, unless the program already ended, and reaps it.
  ~SpawnedProcess();

  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  bool started() const { return pid_ > 0; }

  /// The program's exit status once it ended within `timeout` seconds (`whileWaiting` runs between
  /// looks: a test's main-thread pump); none while it still runs or when it was killed by a signal.
  std::optional<int> wait(double timeout, const std::function<void()>& whileWaiting = {});

  /// Whether the program has ended (by itself or by a signal); it is reaped then. Waits for nothing.
  bool ended();

  /// The signal that ended the program; none while it runs or when it ended by itself.
  std::optional<int> endSignal() const { return endSignal_; }

  /// Whether `program` can be found on PATH.
  static bool available(const std::string& program);

 private:
  /// Reaps the program when it has ended; true then.
  bool reap(int flags);

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> exitStatus_;
  std::optional<int> endSignal_;
};

}  // namespace vantrel::test

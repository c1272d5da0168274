#pragma once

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
  /// Starts `argv` (the program looked up on PATH) with its output written to `output`. Fails the
  /// test, and stays not started, when the program cannot be run.
  explicit SpawnedProcess(const std::vector<std::string>& argv, const std::filesystem::path& output = "/dev/null");
  /// Kills the whole group, unless the program already ended, and reaps it.
  ~SpawnedProcess();

  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  bool started() const { return pid_ > 0; }

  /// The program's exit status once it ended within `timeout` seconds (`whileWaiting` runs between
  /// looks: a test's main-thread pump); none while it still runs or when it was killed by a signal.
  std::optional<int> wait(double timeout, const std::function<void()>& whileWaiting = {});

  /// Whether `program` can be found on PATH.
  static bool available(const std::string& program);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace vantrel::test

#pragma once

#include <map>
#include <string>
#include <vector>

namespace vantrel::test {

/// Counts how often anyone opens the given files (device nodes included) from the moment it is
/// made, through the kernel's inotify: it sees an open even when the opener gives up at once, such
/// as a serial port that finds the device claimed. Shows that a path was never touched.
class OpenWatch {
 public:
  /// Throws std::runtime_error when a path cannot be watched.
  explicit OpenWatch(const std::vector<std::string>& paths);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  /// Opens of `path` seen so far.
  int opens(const std::string& path);

 private:
  /// Takes in the events the kernel has queued.
  void drain();

  int fd_ = -1;
  std::map<int, std::string> paths_;  // by watch descriptor
  std::map<std::string, int> opens_;
};

}  // namespace vantrel::test

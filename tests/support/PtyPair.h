#pragma once

#include <string>
#include <string_view>

namespace vantrel::test {

/// A pseudo-terminal pair standing in for a serial device: the program opens `path()` as its
/// serial port, and the test plays the device on the master side.
///
/// The pair keeps a descriptor of its own on the device side, so that the program closing its port
/// never hangs up the master (a fake device outlives the ports opened on it, and a new port can be
/// opened on it afterwards). Closing the master hangs the device side up, as an unplug does.
/// Both sides start raw, so nothing written before the program opens its port is echoed back.
///
/// Not synchronised: use it from one thread, or through `FakeDevice`.
class PtyPair {
 public:
  /// Throws std::runtime_error when the system has no pseudo-terminal to give.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  /// The device side's path, such as "/dev/pts/3".
  const std::string& path() const { return path_; }

  /// The master side (non-blocking); -1 once closed.
  int master() const { return master_; }

  /// The pair's own descriptor on the device side, for reading the terminal settings a port made.
  int deviceSide() const { return slave_; }

  /// Writes every byte to the master, waiting while the terminal is full; false when the master is
  /// closed or `timeoutSeconds` passed first.
  bool write(std::string_view bytes, double timeoutSeconds = 5);

  /// What the program wrote to its port: waits until `count` bytes arrived or `timeoutSeconds`
  /// passed, and returns what arrived.
  std::string read(std::size_t count, double timeoutSeconds = 5);

  /// Closes the master: the program's port sees a hang-up. Idempotent.
  void closeMaster();

 private:
  std::string path_;
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace vantrel::test

#pragma once

#include <cstdint>

namespace vantrel::test {

/// A TCP port on 127.0.0.1 that a listening socket of the test's own holds, so that no server of
/// the program can listen on it, until `release`.
class HeldPort {
 public:
  /// Takes a free port the kernel picks; throws `std::runtime_error` when none can be had.
  HeldPort();
  ~HeldPort();

  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  std::uint16_t port() const { return port_; }

  /// Closes the socket: the port is free again.
  void release();

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vantrel::test

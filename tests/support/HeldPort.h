#pragma once

#include <cstdint>

namespace vantrel::test {

/// A TCP port on 127.0.0.1 that a listening socket of the test's own holds, so that no server of
/// the program can listen on it, until `release`. A test's own server accepts on `socket()`.
class HeldPort {
 public:
  /// Takes a free port the kernel picks, with room for `backlog` connections not yet accepted;
  /// throws `std::runtime_error` when none can be had.
  explicit HeldPort(int backlog = 1);
  ~HeldPort();

  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  std::uint16_t port() const { return port_; }
  /// The listening socket; -1 once released.
  int socket() const { return socket_; }

  /// Closes the socket: the port is free again.
  void release();

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vantrel::test

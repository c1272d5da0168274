#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace vantrel::test {

/// A host that opens TCP connections to a server on 127.0.0.1 as fast as the server takes them in
/// and sends nothing on them, from a thread of its own, from its creation until it is destroyed.
///
/// A flood faster than the server accepts only piles up in the kernel's queue, where it delays
/// every host alike and the server's own limits play no part: when the server listens in this
/// process (which must then outlive the flood), the flood keeps that queue short. It keeps its
/// newest `kept` connections open and resets older ones, so it runs out of neither descriptors
/// nor ports.
class ConnectionFlood {
 public:
  /// Starts flooding `port` from the address `from` (one of 127.0.0.0/8).
  explicit ConnectionFlood(std::uint16_t port, std::string from = "127.0.0.1", std::size_t kept = 256);
  ~ConnectionFlood();

  ConnectionFlood(const ConnectionFlood&) = delete;
  ConnectionFlood& operator=(const ConnectionFlood&) = delete;

  /// Connections made so far.
  std::size_t opened() const { return opened_.load(); }

 private:
  void run(std::uint16_t port, const std::string& from, std::size_t kept);

  std::atomic<bool> stopping_ = false;
  std::atomic<std::size_t> opened_ = 0;
  std::thread thread_;
};

}  // namespace vantrel::test

#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {

/// A host that opens TCP connections to a server on 127.0.0.1 as fast as the server takes them in,
/// from its creation until it is destroyed. By default it sends nothing on them; it may instead
/// send a request on each and never read the answer.
///
/// A flood faster than the server accepts only piles up in the kernel's queue, where it delays
/// every host alike and the server's own limits play no part: when the server listens in this
/// process (which must then outlive the flood), the flood keeps that queue short. It keeps its
/// newest connections open and resets older ones, so it runs out of neither descriptors nor ports.
class ConnectionFlood {
 public:
  /// What the connections do and how many there are.
  struct Manner {
    /// The address they come from, one of 127.0.0.0/8.
    std::string from = "127.0.0.1";
    /// Sent once on each connection, whose answer is then never read; empty sends nothing.
    std::string request;
    /// The receive buffer (SO_RCVBUF) set before connecting, in bytes; 0 leaves the system's.
    int receiveBuffer = 0;
    /// The largest segment (TCP_MAXSEG) asked for before connecting where the system allows it;
    /// 0 leaves the system's.
    int segmentSize = 0;
    /// How many of the newest connections stay open.
    std::size_t kept = 256;
    /// Connections made in all, after which the flood only holds the ones it kept; none: no end.
    std::optional<std::size_t> most;
    /// The connections live in a child process, as on another host: they take none of this
    /// process's file descriptors, whose limit the test may have lowered for the server. That
    /// child watches the server's queue through a copy of its listening socket, so the port is
    /// listened on until the flood ends.
    bool ownProcess = false;
  };

  /// Starts flooding `port` with silent connections from the address `from` (one of 127.0.0.0/8).
  explicit ConnectionFlood(std::uint16_t port, std::string from = "127.0.0.1", std::size_t kept = 256);
  /// Starts flooding `port` in the given manner.
  ConnectionFlood(std::uint16_t port, Manner manner);
  /// Stops and resets every connection still open; fails the test when a connection could not be
  /// made.
  ~ConnectionFlood();

  ConnectionFlood(const ConnectionFlood&) = delete;
  ConnectionFlood& operator=(const ConnectionFlood&) = delete;

  /// Connections made so far.
  std::size_t opened() const;

 private:
  // Seen by the flood's child process as well as by this one.
  struct Shared {
    std::atomic<bool> stopping = false;
    std::atomic<std::size_t> opened = 0;
    std::atomic<int> failure = 0;  // the errno of a connection that could not be made
  };

  void run(std::uint16_t port, std::optional<int> listener);
  void inChild(std::uint16_t port, std::optional<int> listener);

  const Manner manner_;
  Shared* shared_;
  std::vector<int> open_;  // the connections kept, in a ring
  std::thread thread_;
  pid_t child_ = -1;
};

}  // namespace vantrel::test

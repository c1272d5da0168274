#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

/// A raw TCP client of a server on 127.0.0.1, for tests of servers: it writes exactly the bytes
/// given, in as many writes as the test makes, and reads what comes back with a deadline.
///
/// It may connect from any address of 127.0.0.0/8 (all of which lead to this machine), so that one
/// test can play several hosts of a network.
class LoopbackClient {
 public:
  /// Connects to `port` from the address `from`, with a receive buffer (SO_RCVBUF) of
  /// `receiveBuffer` bytes and a largest segment (TCP_MAXSEG) of `segmentSize` bytes unless 0;
  /// fails the test (and stays unconnected) when it cannot.
  explicit LoopbackClient(std::uint16_t port, std::string_view from = "127.0.0.1", int receiveBuffer = 0,
                          int segmentSize = 0);
  ~LoopbackClient();

  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  void send(std::string_view bytes);
  /// Ends the sending side: the server reads the end of the request.
  void shutdownSending();

  /// Whether the connection was made.
  bool connected() const { return descriptor_ >= 0; }

  /// Drops the connection at once with a reset, as a host that vanishes mid-way does; it leaves
  /// no connection waiting out its time on either side.
  void reset();

  /// Everything the server sends until it closes the connection; none when it has not closed it
  /// within `timeout` seconds. `whileWaiting` runs between reads (a test's main-thread pump).
  std::optional<std::string> readUntilClosed(double timeout = 5, const std::function<void()>& whileWaiting = {});

  /// One HTTP answer: its head and as many body bytes as its Content-Length names (all until the
  /// close without one), for servers that keep the connection open after answering; none when it
  /// is not all in within `timeout` seconds.
  std::optional<std::string> readHttpAnswer(double timeout = 5, const std::function<void()>& whileWaiting = {});

  /// What has arrived by the time `bytes` more bytes are in or `timeout` seconds have passed.
  std::string readAtLeast(std::size_t bytes, double timeout = 5);

  /// Whether the server closed (or reset) the connection within `timeout` seconds; what it sent
  /// meanwhile is dropped.
  bool closedWithin(double timeout);

  /// A socket connected from `from` to 127.0.0.1:`port`, its receive buffer (SO_RCVBUF) and its
  /// largest segment (TCP_MAXSEG, where the system takes it) set first when not 0; -1 with errno
  /// set when it cannot connect. It allocates nothing, so a child forked from a test may call it.
  static int connectFrom(const in_addr& from, std::uint16_t port, int receiveBuffer = 0, int segmentSize = 0);

  /// Whether something listens on `port` now (a connection is made and dropped; no test failure).
  static bool accepts(std::uint16_t port);

  /// One whole exchange: connects, sends `request`, reads until the server closes.
  static std::optional<std::string> exchange(std::uint16_t port, std::string_view request, double timeout = 5,
                                             const std::function<void()>& whileWaiting = {});

 private:
  int descriptor_ = -1;
};

}  // namespace vantrel::test

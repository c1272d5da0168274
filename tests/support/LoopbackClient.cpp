/*
 * Opens IPv4 stream sockets to the loopback address and drives them from the calling thread. The
 * constructor and `accepts` share one connecting helper, and the descriptor it yields is the only
 * state the sending and reading methods work on. The readers poll in slices of 10 ms, so a
 * deadline and the `whileWaiting` callback get their turn even while nothing arrives. A lost peer
 * is not an error here: sending stops quietly and reading hands back what came before.
 */
#include "support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

// Steady time, so a change of the wall clock can neither stretch nor cut a deadline.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A socket connected from the address `from` to 127.0.0.1:`port`; -1 with errno set when that
/// fails.
int connectedSocket(std::uint16_t port, std::string_view from, int receiveBuffer = 0, int segmentSize = 0) {
  in_addr source{};
  // `inet_pton` needs a terminated string, hence the copy. It returns 0 for malformed text without
  // setting errno, so EINVAL is set here for the constructor's failure message.
  if (::inet_pton(AF_INET, std::string(from).c_str(), &source) != 1) {
    errno = EINVAL;
    return -1;
  }
  return LoopbackClient::connectFrom(source, port, receiveBuffer, segmentSize);
}

}  // namespace

LoopbackClient::LoopbackClient(std::uint16_t port, std::string_view from, int receiveBuffer, int segmentSize)
    : descriptor_(connectedSocket(port, from, receiveBuffer, segmentSize)) {
  if (descriptor_ < 0) {
    ADD_FAILURE() << "cannot connect from " << from << " to 127.0.0.1:" << port << ": " << std::strerror(errno);
  }
}

int LoopbackClient::connectFrom(const in_addr& from, std::uint16_t port, int receiveBuffer, int segmentSize) {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  // The port is picked at the connect, as without the bind: many clients never run out of ports.
  const int lateBind = 1;
  ::setsockopt(descriptor, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &lateBind, sizeof lateBind);
  // Both options go in before the connect, because the window scale and the segment size are
  // settled in the TCP handshake.
  if (receiveBuffer > 0) ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (segmentSize > 0) ::setsockopt(descriptor, IPPROTO_TCP, TCP_MAXSEG, &segmentSize, sizeof segmentSize);
  // The source port stays 0, which leaves its choice to the kernel.
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr = from;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(descriptor, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
      ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return descriptor;
  }
  // `close` may overwrite errno, and the caller is to see why the bind or connect failed.
  const int error = errno;
  ::close(descriptor);
  errno = error;
  return -1;
}

bool LoopbackClient::accepts(std::uint16_t port) {
  // Uses the helper rather than a LoopbackClient, whose constructor would fail the test when
  // nobody listens.
  const int descriptor = connectedSocket(port, "127.0.0.1");
  if (descriptor >= 0) ::close(descriptor);
  return descriptor >= 0;
}

LoopbackClient::~LoopbackClient() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void LoopbackClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would end the whole test process. A short write is normal, and the loop sends the rest.
    const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the server closed: what it answered is still to be read
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void LoopbackClient::shutdownSending() { ::shutdown(descriptor_, SHUT_WR); }

void LoopbackClient::reset() {
  if (descriptor_ < 0) return;
  // Lingering switched on with a time of 0 makes `close` discard unsent data and send a reset
  // instead of the usual orderly end.
  const linger abort{1, 0};
  ::setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(descriptor_);
  // Keeps the destructor from closing the same number again, which may belong to another open file
  // by then.
  descriptor_ = -1;
}

// An orderly close and a reset both return the bytes gathered so far, possibly an empty string. On
// a time-out the partial text is dropped and none is returned, so a caller can tell the two apart.
std::optional<std::string> LoopbackClient::readUntilClosed(double timeout, const std::function<void()>& whileWaiting) {
  std::string received;
  const double deadline = now() + timeout;
  char buffer[65536];
  while (now() < deadline) {
    if (whileWaiting) whileWaiting();
    pollfd watch{descriptor_, POLLIN, 0};
    if (::poll(&watch, 1, 10) <= 0) continue;
    const ssize_t count = ::recv(descriptor_, buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return received;  // the end, or a reset after it
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return std::nullopt;
}

namespace {

/// The body length an HTTP head names; none without a Content-Length line.
std::optional<std::size_t> contentLength(std::string_view head) {
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leading line break ties the match to the start of a line, so "X-Content-Length:" is not
  // taken for it. The status line comes first, so even the first field has a break before it.
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return std::nullopt;
  // 17 is the length of the text searched for: 2 for the line break and 15 for "content-length:".
  // `strtoull` skips blanks after the colon and stops at the first character that is not a digit.
  return std::strtoull(lower.c_str() + at + 17, nullptr, 10);
}

}  // namespace

std::optional<std::string> LoopbackClient::readHttpAnswer(double timeout, const std::function<void()>& whileWaiting) {
  std::string received;
  const double deadline = now() + timeout;
  char buffer[65536];
  while (now() < deadline) {
    const std::size_t headEnd = received.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      const std::optional<std::size_t> length = contentLength(std::string_view(received).substr(0, headEnd + 2));
      // With the head's end found at 40 and a length of 5, the answer is complete at 40 + 4 + 5 =
      // 49 bytes. Bytes beyond that which the same read brought are returned too.
      if (length && received.size() >= headEnd + 4 + *length) return received;
    }
    if (whileWaiting) whileWaiting();
    pollfd watch{descriptor_, POLLIN, 0};
    if (::poll(&watch, 1, 10) <= 0) continue;
    const ssize_t count = ::recv(descriptor_, buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    // For an answer without a Content-Length, this close is what marks its end.
    if (count <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return std::nullopt;
}

// The result may be longer than asked, since a read takes whatever is there up to the buffer's
// size, or shorter when the time runs out or the connection ends.
std::string LoopbackClient::readAtLeast(std::size_t bytes, double timeout) {
  std::string received;
  const double deadline = now() + timeout;
  char buffer[65536];
  while (received.size() < bytes && now() < deadline) {
    pollfd watch{descriptor_, POLLIN, 0};
    if (::poll(&watch, 1, 10) <= 0) continue;
    const ssize_t count = ::recv(descriptor_, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

bool LoopbackClient::closedWithin(double timeout) { return readUntilClosed(timeout).has_value(); }

std::optional<std::string> LoopbackClient::exchange(std::uint16_t port, std::string_view request, double timeout,
                                                    const std::function<void()>& whileWaiting) {
  LoopbackClient client(port);
  client.send(request);
  return client.readUntilClosed(timeout, whileWaiting);
}

}  // namespace vantrel::test

#include "support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LoopbackClient::LoopbackClient(std::uint16_t port) {
  descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (descriptor_ < 0 || ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port << ": " << std::strerror(errno);
  }
}

LoopbackClient::~LoopbackClient() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void LoopbackClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the server closed: what it answered is still to be read
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void LoopbackClient::shutdownSending() { ::shutdown(descriptor_, SHUT_WR); }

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

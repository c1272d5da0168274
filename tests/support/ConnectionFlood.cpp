#include "support/ConnectionFlood.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "support/LoopbackClient.h"
#include "support/ProcessThreads.h"

namespace vantrel::test {
namespace {

/// This process's socket listening on IPv4 `port`; none when the server runs elsewhere.
std::optional<int> listeningSocket(std::uint16_t port) {
  for (const int descriptor : openDescriptors()) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_in address{};
    size = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
        address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
      return descriptor;
    }
  }
  return std::nullopt;
}

/// How many connections wait in the kernel's queue for the server to accept them.
unsigned notYetAccepted(int listener) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return info.tcpi_unacked;  // of a listening socket: its queue of accepted-by-the-kernel connections
}

}  // namespace

ConnectionFlood::ConnectionFlood(std::uint16_t port, std::string from, std::size_t kept)
    : thread_([this, port, from = std::move(from), kept] { run(port, from, kept); }) {}

ConnectionFlood::~ConnectionFlood() {
  stopping_ = true;
  thread_.join();
}

void ConnectionFlood::run(std::uint16_t port, const std::string& from, std::size_t kept) {
  constexpr unsigned mostWaiting = 4;
  const std::optional<int> listener = listeningSocket(port);
  std::deque<std::unique_ptr<LoopbackClient>> open;
  while (!stopping_) {
    if (listener && notYetAccepted(*listener) >= mostWaiting) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      continue;
    }
    open.push_back(std::make_unique<LoopbackClient>(port, from));
    if (!open.back()->connected()) return;  // the client failed the test already
    ++opened_;
    if (open.size() > kept) {
      open.front()->reset();
      open.pop_front();
    }
  }
  for (const std::unique_ptr<LoopbackClient>& client : open) client->reset();
}

}  // namespace vantrel::test

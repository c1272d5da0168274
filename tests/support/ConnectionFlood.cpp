#include "support/ConnectionFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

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

/// Drops a connection with a reset: it leaves nothing waiting out its time on either side.
void resetSocket(int descriptor) {
  const linger abort{1, 0};
  ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(descriptor);
}

void sendAll(int descriptor, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

/// Closes every descriptor a forked child took over from the test but `kept` (and the standard
/// ones): the server's connections among them must close when the server closes them.
void closeInherited(std::optional<int> kept) {
  if (kept) {
    if (*kept > 3) ::close_range(3, static_cast<unsigned>(*kept) - 1, 0);
    ::close_range(static_cast<unsigned>(*kept) + 1, ~0U, 0);
  } else {
    ::close_range(3, ~0U, 0);
  }
}

}  // namespace

ConnectionFlood::ConnectionFlood(std::uint16_t port, std::string from, std::size_t kept)
    : ConnectionFlood(port, Manner{.from = std::move(from), .kept = kept}) {}

ConnectionFlood::ConnectionFlood(std::uint16_t port, Manner manner) : manner_(std::move(manner)) {
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  shared_ = new (memory) Shared;
  // Made before the flood starts: its child allocates nothing once it runs.
  open_.assign(std::max<std::size_t>(manner_.kept, 1), -1);
  const std::optional<int> listener = listeningSocket(port);
  if (!manner_.ownProcess) {
    thread_ = std::thread([this, port, listener] { run(port, listener); });
    return;
  }
  child_ = ::fork();
  if (child_ == 0) inChild(port, listener);
  if (child_ < 0) ADD_FAILURE() << "cannot fork the flood: " << std::strerror(errno);
}

// The child of a test process that runs other threads: it only makes system calls on what the
// parent prepared, and never returns into the test runner.
void ConnectionFlood::inChild(std::uint16_t port, std::optional<int> listener) {
  closeInherited(listener);
  rlimit openFiles{};
  if (::getrlimit(RLIMIT_NOFILE, &openFiles) == 0) {
    openFiles.rlim_cur = openFiles.rlim_max;  // the test may have lowered it for the server
    ::setrlimit(RLIMIT_NOFILE, &openFiles);
  }
  run(port, listener);
  ::_exit(0);
}

ConnectionFlood::~ConnectionFlood() {
  shared_->stopping = true;
  if (thread_.joinable()) thread_.join();
  if (child_ > 0) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (const int failure = shared_->failure.load()) {
    ADD_FAILURE() << "the flood could not connect from " << manner_.from << ": " << std::strerror(failure);
  }
  shared_->~Shared();
  ::munmap(shared_, sizeof(Shared));
}

std::size_t ConnectionFlood::opened() const { return shared_->opened.load(); }

void ConnectionFlood::run(std::uint16_t port, std::optional<int> listener) {
  constexpr unsigned mostWaiting = 4;
  in_addr from{};
  ::inet_pton(AF_INET, manner_.from.c_str(), &from);
  std::vector<int>& open = open_;
  std::size_t oldest = 0;
  while (!shared_->stopping) {
    if (manner_.most && shared_->opened >= *manner_.most) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (listener && notYetAccepted(*listener) >= mostWaiting) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      continue;
    }
    const int connection = LoopbackClient::connectFrom(from, port, manner_.receiveBuffer, manner_.segmentSize);
    if (connection < 0) {
      shared_->failure = errno;
      break;
    }
    sendAll(connection, manner_.request);
    if (open[oldest] >= 0) resetSocket(open[oldest]);
    open[oldest] = connection;
    oldest = (oldest + 1) % open.size();
    ++shared_->opened;
  }
  for (const int connection : open) {
    if (connection >= 0) resetSocket(connection);
  }
}

}  // namespace vantrel::test

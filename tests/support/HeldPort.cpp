/*
 * Binds a loopback socket to port 0, which lets the kernel choose, and keeps it listening until
 * released.
 */
#include "support/HeldPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vantrel::test {

HeldPort::HeldPort(int backlog) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The order matters: getsockname can report the chosen port only after bind.
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket_, backlog) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // No destructor runs when a constructor throws, so the socket is closed here.
    release();
    throw std::runtime_error("no loopback port to hold");
  }
  port_ = ntohs(address.sin_port);
}

HeldPort::~HeldPort() { release(); }

void HeldPort::release() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

}  // namespace vantrel::test

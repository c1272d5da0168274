/*
 * Serves canned HTTP responses with one accepting thread and one thread for each connection, which
 * reads a request, records it, looks up its response, waits out the delay and closes. Two signals
 * carry a stop: a byte in a pipe wakes threads blocked in `poll`, and the condition variable wakes
 * those sitting in a delay. That byte is never read, so the pipe stays readable for every poller.
 * The mutex guards the stop flag, the responses, the recorded requests and the connection list.
 */
#include "support/LoopbackHttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "platform/NumberText.h"

namespace vantrel::test {
namespace {

// These bound what one client can make a connection thread hold in memory. A request beyond either
// limit is dropped without an answer and is not recorded.
constexpr std::size_t maxHeaderBytes = 64 * 1024;
constexpr std::size_t maxRequestBodyBytes = 1 << 20;

bool sameText(std::string_view a, std::string_view b) {
  // The sizes are compared first because `std::equal` is given no end for `b` and would run past
  // it. The characters go through unsigned char because `tolower` is undefined for negative
  // values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The result is a view into `text`, so it must be copied before the text goes away, as `parseHead`
// does.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string render(const LoopbackHttpServer::Response& response, bool withBody) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
  // For a HEAD request the Content-Length above still tells the size of the body that is left out.
  return withBody ? head + response.body : head;
}

/// The request line and header fields; none unless the request line is "METHOD target HTTP/1.x".
std::optional<LoopbackHttpServer::Request> parseHead(std::string_view head) {
  LoopbackHttpServer::Request request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t firstBlank = requestLine.find(' ');
  // With no blank in the line, npos + 1 wraps to 0 and this search finds nothing either, so the
  // check below covers that case. In "GET /a?b=1 HTTP/1.1" the blanks are at 3 and 10, and the
  // target is the 6 characters from 4.
  const std::size_t secondBlank = requestLine.find(' ', firstBlank + 1);
  if (firstBlank == std::string_view::npos || secondBlank == std::string_view::npos ||
      !requestLine.substr(secondBlank + 1).starts_with("HTTP/1.")) {
    return std::nullopt;
  }
  request.method = requestLine.substr(0, firstBlank);
  request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  // The head arrives without its closing blank line, so the last field has no line break after it.
  // The search then gives npos, which serves as the length "to the end" and also ends the loop.
  // Lines without a colon are skipped.
  while (lineEnd != std::string_view::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
  }
  return request;
}

}  // namespace

std::optional<std::string> LoopbackHttpServer::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameText(key, name)) return value;
  }
  return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer() {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the server's wake pipe");
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];

  // Started in the body, not in the initializer list: the loop needs the pipe, and also the lock
  // and the list, which are declared after the thread and so are built after it.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

std::string LoopbackHttpServer::address(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port()) + std::string(target);
}

void LoopbackHttpServer::respond(const std::string& target, Response response) {
  std::lock_guard guard(lock_);
  responses_[target] = std::move(response);
}

void LoopbackHttpServer::respondJson(const std::string& target, std::string json, int status) {
  respond(target, Response{status, {{"Content-Type", "application/json"}}, std::move(json)});
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

std::vector<std::string> LoopbackHttpServer::targets() const {
  std::vector<std::string> targets;
  // Runs over the copy that `requests` returns, so the lock is not held here.
  for (const Request& request : requests()) targets.push_back(request.target);
  return targets;
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, double timeoutSeconds) const {
  std::unique_lock guard(lock_);
  // The count covers all requests since the server started, and it is tested before any waiting,
  // so requests that came earlier satisfy it at once.
  return changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::stop() {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    // Set under the lock, so a thread in `serve` cannot test the flag, miss the notification and
    // then sleep through its whole delay.
    stopping_ = true;
  }
  changed_.notify_all();
  if (wakeWrite_ >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
  }
  // The acceptor goes first: once it has ended, no connection can be added behind the swap below.
  if (acceptor_.joinable()) acceptor_.join();
  std::list<Connection> connections;
  {
    // The list is moved out and joined without the lock, because each connection thread takes the
    // lock before it ends and would otherwise wait for this one forever.
    std::lock_guard guard(lock_);
    connections.swap(connections_);
  }
  for (Connection& connection : connections) connection.thread.join();
  // The listener and the pipe are closed only now, since the threads were polling them until they
  // were joined.
  listener_.release();
  for (int* descriptor : {&wakeRead_, &wakeWrite_}) {
    if (*descriptor >= 0) ::close(*descriptor);
    *descriptor = -1;
  }
}

void LoopbackHttpServer::acceptLoop() {
  for (;;) {
    pollfd watched[2] = {{listener_.socket(), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the accept, so a client that is still queued when the server stops is not
    // taken on.
    if (watched[1].revents != 0) return;
    const int socket = ::accept4(listener_.socket(), nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    // Clearing up at each new connection keeps ended threads from piling up over a long test. It
    // must come before the guard below, because it takes the same non-recursive mutex.
    reapFinished();
    // Owned by both the thread and its list entry, so the thread needs no pointer into a list
    // whose entries are moved and destroyed elsewhere.
    auto finished = std::make_shared<bool>(false);
    std::lock_guard guard(lock_);
    connections_.push_back(Connection{std::thread([this, socket, finished] { serve(socket, finished); }), finished});
  }
}

void LoopbackHttpServer::reapFinished() {
  std::list<Connection> done;
  {
    std::lock_guard guard(lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      // Taken before the splice, after which `it` belongs to `done` and its successor would be
      // found there.
      const auto next = std::next(it);
      if (*it->finished) done.splice(done.end(), connections_, it);
      it = next;
    }
  }
  // Setting the flag is the last thing these threads do, so the joins are short.
  for (Connection& connection : done) connection.thread.join();
}

void LoopbackHttpServer::serve(int socket, const std::shared_ptr<bool>& finished) {
  if (std::optional<Request> request = readRequest(socket)) {
    // Stays as it is when no response is set for the target. A response that is found gets copied,
    // so a later `respond` does not alter an answer already under way.
    Response response{404, {}, "not found"};
    {
      std::lock_guard guard(lock_);
      requests_.push_back(*request);
      if (const auto found = responses_.find(request->target); found != responses_.end()) response = found->second;
    }
    // Wakes `waitForRequests`. It also wakes connections that sit in a delay, but their predicate
    // sends them back to waiting.
    changed_.notify_all();
    bool stopping = false;
    {
      std::unique_lock guard(lock_);
      changed_.wait_for(guard, std::chrono::duration<double>(response.delaySeconds), [&] { return stopping_; });
      stopping = stopping_;
    }
    // When the server is stopping, the client sees the connection close without any answer.
    if (!stopping) sendAll(socket, render(response, request->method != "HEAD"));
  }
  ::shutdown(socket, SHUT_WR);
  ::close(socket);
  std::lock_guard guard(lock_);
  *finished = true;
}

void LoopbackHttpServer::sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!waitFor(socket, POLLOUT)) return;
    // MSG_DONTWAIT keeps a client that reads slowly from blocking this call. The waiting then
    // happens in `waitFor`, where a stop can end it.
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (sent <= 0) return;  // the client went away; nothing more to tell it
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// There is no time limit. True can also mean an error or a hang-up on the socket, which the `recv`
// or `send` that follows then reports. A stop wins even when the socket is ready as well.
bool LoopbackHttpServer::waitFor(int socket, short events) {
  for (;;) {
    pollfd watched[2] = {{socket, events, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    return watched[1].revents == 0;
  }
}

std::optional<LoopbackHttpServer::Request> LoopbackHttpServer::readRequest(int socket) {
  std::string received;
  std::optional<Request> request;
  std::size_t bodyStart = 0;
  std::size_t bodyLength = 0;
  char chunk[4096];
  for (;;) {
    if (!request) {
      // Searches the whole text again after each read, so a terminator split between two reads is
      // still found.
      const std::size_t headerEnd = received.find("\r\n\r\n");
      if (headerEnd == std::string::npos && received.size() > maxHeaderBytes) return std::nullopt;
      if (headerEnd != std::string::npos) {
        request = parseHead(std::string_view(received).substr(0, headerEnd));
        if (!request) return std::nullopt;
        bodyStart = headerEnd + 4;
        // Without this header the body length stays 0 and the request is complete at the end of
        // its head.
        if (const auto length = request->header("Content-Length")) {
          const auto parsed = NumberText::parseInt64(*length);
          if (!parsed || *parsed < 0 || static_cast<std::size_t>(*parsed) > maxRequestBodyBytes) return std::nullopt;
          bodyLength = static_cast<std::size_t>(*parsed);
        }
      }
    }
    // With the head's end found at 60 and a length of 5, the body starts at 64 and the request is
    // complete at 69 bytes. Bytes after it are ignored.
    if (request && received.size() >= bodyStart + bodyLength) {
      request->body = received.substr(bodyStart, bodyLength);
      return request;
    }
    if (!waitFor(socket, POLLIN)) return std::nullopt;
    const ssize_t count = ::recv(socket, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) continue;
    // A client that leaves before its request is complete is neither recorded nor answered.
    if (count <= 0) return std::nullopt;
    received.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace vantrel::test

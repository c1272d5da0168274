#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/HeldPort.h"

namespace vantrel::test {

/// A small HTTP/1.1 server on 127.0.0.1, on a port the system picks, for tests of HTTP clients.
/// Each connection is served on a thread of its own: one request, one canned response, then the
/// connection is closed. Every request is recorded. Responses are set per request target (path
/// and query, exactly as the client sent them); an unknown target gets 404.
class LoopbackHttpServer {
 public:
  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  ///< Content-Length is added
    std::string body;
    double delaySeconds = 0;  ///< waited before answering; cut short when the server stops
  };

  struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  ///< as sent
    std::string body;

    /// The value of the first header of that name, compared without letter case.
    std::optional<std::string> header(std::string_view name) const;
  };

  /// Listens at once; throws `std::runtime_error` when no socket can be had.
  LoopbackHttpServer();
  /// Stops: see `stop`.
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return listener_.port(); }

  /// "http://127.0.0.1:<port>" followed by `target`.
  std::string address(std::string_view target = "") const;

  /// Answers requests for `target` with `response` from now on.
  void respond(const std::string& target, Response response);

  /// Answers requests for `target` with a JSON body and the given status.
  void respondJson(const std::string& target, std::string json, int status = 200);

  /// Every request received so far, in order of arrival (recorded before any delay).
  std::vector<Request> requests() const;

  /// The targets of `requests()`.
  std::vector<std::string> targets() const;

  /// Waits until at least `count` requests have arrived; false when the time-out passed first.
  bool waitForRequests(std::size_t count, double timeoutSeconds = 5) const;

  /// Closes the listener, cuts every delay and open connection short and joins every thread.
  /// Idempotent.
  void stop();

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<bool> finished;  // guarded by lock_
  };

  void acceptLoop();
  void serve(int socket, const std::shared_ptr<bool>& finished);
  std::optional<Request> readRequest(int socket);
  void sendAll(int socket, std::string_view bytes);
  /// Waits until `socket` is ready for `events`; false when the server stops first.
  bool waitFor(int socket, short events);
  void reapFinished();

  HeldPort listener_{64};
  int wakeRead_ = -1;  // readable once the server stops, which wakes every poll
  int wakeWrite_ = -1;
  std::thread acceptor_;

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, Response> responses_;
  std::vector<Request> requests_;
  std::list<Connection> connections_;
};

}  // namespace vantrel::test

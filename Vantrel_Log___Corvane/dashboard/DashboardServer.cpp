#include "dashboard/DashboardServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <syslog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "dashboard/DashboardBodies.h"
#include "dashboard/DashboardRequest.h"
#include "dashboard/PeerTally.h"
#include "dashboard/PhoneLinks.h"
#include "engine/LoggerEngine.h"
#include "model/AppModel.h"
#include "model/MainExecutor.h"
#include "platform/FileBytes.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadName.h"
#include "platform/Uptime.h"

namespace vantrel {
namespace {

using asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration seconds(double count) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(count));
}

constexpr std::string_view htmlType = "text/html; charset=utf-8";
constexpr std::string_view jsonType = "application/json";
constexpr std::string_view streamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n";
// How long a closing connection may take to hand over its answer before it is cut.
constexpr double lingerSeconds = 2.0;

// A request ends at its empty line; a bare line feed ends one that only uses bare line feeds.
bool hasEmptyLine(std::string_view request) {
  return request.find("\r\n\r\n") != std::string_view::npos || request.find("\n\n") != std::string_view::npos;
}

// The answer of one request: status line, the fixed headers and the body, or only the headers.
std::string response(std::string_view status, std::string_view type, std::string_view body,
                     const std::vector<std::string>& extraHeaders, bool headersOnly) {
  std::string bytes = "HTTP/1.1 ";
  bytes.append(status).append("\r\nContent-Type: ").append(type);
  bytes.append("\r\nContent-Length: ").append(std::to_string(body.size()));
  bytes.append("\r\nCache-Control: no-store\r\n");
  for (const std::string& header : extraHeaders) bytes.append(header).append("\r\n");
  bytes.append("Connection: close\r\n\r\n");
  if (!headersOnly) bytes.append(body);
  return bytes;
}

std::string resourceOr(const std::filesystem::path& file, std::string_view fallback) {
  // The page and the manual are small; anything far larger is not what we ship.
  constexpr std::size_t mostBytes = 16 * 1024 * 1024;
  return readFileBytes(file, mostBytes).value_or(std::string(fallback));
}

// A phone that walks out of range never says goodbye: keep-alive probes find it within a minute.
void keepAlive(tcp::socket& socket) {
  asio::error_code ignored;
  socket.set_option(asio::socket_base::keep_alive(true), ignored);
  const int handle = socket.native_handle();
  const int idle = 20, interval = 10, count = 3;
  setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

/// The network side: every socket, the routing and the answers, on the thread "web dashboard".
/// Only `snapshot_` and `streamCount_` are shared with the main thread; `model_` is used on the
/// main thread only, by the work this side posts there.
class DashboardServer::Network : public std::enable_shared_from_this<Network> {
 public:
  /// What the answers tell of the model, as the main thread last published it.
  struct Snapshot {
    bool recording = false;
    std::string pairedMeta = "{}";
    std::string unpairedMeta = "{}";
  };

  Network(MainExecutor& executor, std::filesystem::path resources, Deadlines deadlines)
      : executor_(executor),
        resources_(std::move(resources)),
        deadlines_(deadlines),
        guard_(asio::make_work_guard(io_)) {
    thread_ = std::thread([this] {
      nameCurrentThread("web dashboard");
      io_.run();
    });
  }

  ~Network() {
    io_.stop();
    thread_.join();
  }

  asio::io_context& io() { return io_; }

  void publish(Snapshot snapshot) {
    std::lock_guard lock(snapshotMutex_);
    snapshot_ = std::move(snapshot);
  }

  std::size_t streamCount() const { return streamCount_.load(); }

  /// Main thread: the model the record and reset requests reach.
  void setModel(AppModel* model) { model_ = model; }

  /// Main thread: serves `acceptor`'s connections until `stopServing`.
  void listen(std::shared_ptr<tcp::acceptor> acceptor, std::string token) {
    const std::uint64_t serving = ++lastServing_;
    servingOnMain_ = serving;
    asio::post(io_, [this, acceptor = std::move(acceptor), token = std::move(token), serving] {
      acceptor_ = acceptor;
      token_ = token;
      serving_ = serving;
      accept(acceptor);
    });
  }

  /// Main thread: closes the listener and every connection, whatever it waits for; returns once
  /// the port accepts no more connections. Work for the model that a request queued before is
  /// dropped when it comes to run.
  void stopServing() {
    servingOnMain_ = 0;
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    asio::post(io_, [this, closed] {
      if (acceptor_) {
        asio::error_code ignored;
        acceptor_->close(ignored);
        acceptor_.reset();
      }
      serving_ = 0;
      while (!streams_.empty()) removeStream(streams_.front());
      while (!held_.empty()) drop(held_.front());
      for (auto& [id, wait] : records_) wait.timer->cancel();
      records_.clear();
      closed->set_value();
    });
    // The network thread never waits for this one, so the wait is short.
    done.wait();
  }

  void send(std::shared_ptr<const std::string> paired, std::shared_ptr<const std::string> unpaired) {
    asio::post(io_, [this, paired = std::move(paired), unpaired = std::move(unpaired)] { sendFrames(paired, unpaired); });
  }

 private:
  struct Connection {
    explicit Connection(asio::io_context& io) : socket(io), deadline(io) {}

    // A cut drops what is still unsent with a reset, rather than leave the kernel holding it for a
    // peer that may never read it.
    void close(bool cut) {
      if (closed) return;
      closed = true;
      asio::error_code ignored;
      if (cut) socket.set_option(asio::socket_base::linger(true, 0), ignored);
      socket.close(ignored);
      deadline.cancel();
    }

    tcp::socket socket;
    asio::steady_timer deadline;
    std::string peer;  // the peer's address, which the limits count by
    std::string request;
    std::array<char, 4096> buffer{};
    bool closed = false;
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  struct Stream {
    ConnectionPtr connection;
    bool paired = false;
    bool sending = false;
    SteadyClock::time_point sendStarted;
  };
  using StreamPtr = std::shared_ptr<Stream>;

  // A record request waiting for the logger or its time-out, whichever comes first.
  struct RecordWait {
    ConnectionPtr connection;
    std::unique_ptr<asio::steady_timer> timer;
  };

  // Accepting and reading

  void accept(const std::shared_ptr<tcp::acceptor>& acceptor) {
    acceptor->async_accept([this, acceptor](const asio::error_code& error, tcp::socket socket) {
      if (acceptor != acceptor_) return;  // stopped, or started afresh
      if (!error) {
        begin(std::move(socket));
        accept(acceptor);
      } else if (error != asio::error::operation_aborted) {
        // Out of descriptors, most likely: breathe before the next try instead of spinning.
        auto pause = std::make_shared<asio::steady_timer>(io_, seconds(0.1));
        pause->async_wait([this, acceptor, pause](const asio::error_code&) {
          if (acceptor == acceptor_) accept(acceptor);
        });
      }
    });
  }

  void begin(tcp::socket socket) {
    asio::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return;  // gone already: the socket closes with this scope
    auto connection = std::make_shared<Connection>(io_);
    connection->socket = std::move(socket);
    connection->peer = peer.address().to_string();
    if (!makeRoomForConnection(connection->peer)) {
      connection->close(true);
      return;
    }
    held_.push_back(connection);
    cutAfter(connection, deadlines_.request);
    read(connection);
  }

  // Whatever the connection still waits for when its time is up, it goes.
  void cutAfter(const ConnectionPtr& connection, double limit) {
    connection->deadline.expires_after(seconds(limit));
    connection->deadline.async_wait([this, connection](const asio::error_code& error) {
      if (!error) drop(connection);
    });
  }

  void read(const ConnectionPtr& connection) {
    connection->socket.async_read_some(
        asio::buffer(connection->buffer), [this, connection](const asio::error_code& error, std::size_t count) {
          if (connection->closed) return;
          if (error) {
            // A peer that ends its sending has said all it will say.
            if (error == asio::error::eof && !connection->request.empty()) {
              finish(connection);
            } else {
              drop(connection);
            }
            return;
          }
          std::string& request = connection->request;
          request.append(connection->buffer.data(), std::min(count, requestLimit - request.size()));
          if (request.size() >= requestLimit || hasEmptyLine(request)) {
            finish(connection);
          } else {
            read(connection);
          }
        });
  }

  // Idle sockets and answers nobody reads must not lock phones out: the oldest connection of the
  // address that floods goes. False when there is no room at all: every connection the open-file
  // limit allows is a stream.
  bool makeRoomForConnection(const std::string& peer) {
    const std::size_t room = connectionRoom();
    if (room == 0) return false;
    for (;;) {
      const PeerTally<ConnectionPtr> tally(held_, [](const ConnectionPtr& connection) { return connection->peer; });
      std::optional<ConnectionPtr> leaving;
      if (tally.count(peer) >= connectionsPerAddress) {
        leaving = tally.oldest(peer);
      } else if (held_.size() >= room) {
        leaving = tally.oldestOfBusiest();
      }
      if (!leaving) return true;
      drop(*leaving);
    }
  }

  // How many connections besides the streams may be held, the newcomer included.
  std::size_t connectionRoom() const {
    std::size_t cap = connectionLimit + streamLimit;
    rlimit openFiles{};
    if (getrlimit(RLIMIT_NOFILE, &openFiles) == 0 && openFiles.rlim_cur != RLIM_INFINITY) {
      cap = std::min<std::size_t>(cap, openFiles.rlim_cur / openFileShare);
    }
    return std::min(connectionLimit, cap > streams_.size() ? cap - streams_.size() : 0);
  }

  // Cut without an answer, or with what was sent of it. By value, as `release`.
  void drop(ConnectionPtr connection) { release(std::move(connection), true); }

  // By value: the caller's reference may be the very entry erased.
  void release(ConnectionPtr connection, bool cut) {
    held_.remove(connection);
    connection->close(cut);
  }

  void finish(const ConnectionPtr& connection) {
    connection->deadline.cancel();
    route(connection);
  }

  // Routing

  void route(const ConnectionPtr& connection) {
    std::optional<DashboardRequest> request;
    if (TextEncoding::isValidUTF8(connection->request)) request = DashboardRequest::parse(connection->request);
    if (!request) {
      release(connection, false);
      return;
    }
    const bool head = request->method == "HEAD";
    auto answer = [&](std::string_view status, std::string_view type, std::string_view body,
                      const std::vector<std::string>& extra = {}) {
      respond(connection, response(status, type, body, extra, head));
    };
    if (!request->methodAllowed()) {
      answer("405 Method Not Allowed", "text/plain; charset=utf-8", "method not allowed\n");
      return;
    }
    const bool paired = request->isAuthorized(token_);
    if (request->isWritePath() && !paired) {
      answer("403 Forbidden", jsonType, DashboardBodies::notPaired(snapshot().recording));
      return;
    }
    const std::string& path = request->path;
    if (path == "/help.html") {
      answer("200 OK", htmlType,
             resourceOr(resources_ / "help.html", "<h1>Vantrel Suite</h1><p>help.html missing from the app bundle</p>"));
    } else if (path == "/stream") {
      if (head) {
        respond(connection, std::string(streamHead));
      } else {
        openStream(connection, paired);
      }
    } else if (path == "/api/meta") {
      const Snapshot copy = snapshot();
      answer("200 OK", jsonType, paired ? copy.pairedMeta : copy.unpairedMeta);
    } else if (path == "/api/reset") {
      resetMinMax();
      answer("200 OK", jsonType, R"({"ok":true})");
    } else if (path == "/api/record") {
      const auto on = request->query.find("on");
      record(connection, on != request->query.end() && on->second == "1");
    } else {
      std::vector<std::string> extra;
      if (paired && request->query.contains("token")) {
        extra.push_back("Set-Cookie: " + std::string(DashboardRequest::cookieName) + "=" + token_ +
                        "; Path=/; Max-Age=" + std::to_string(cookieSeconds) + "; SameSite=Strict; HttpOnly");
      }
      answer("200 OK", htmlType, page(), extra);
    }
  }

  Snapshot snapshot() {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
  }

  const std::string& page() {
    if (!page_) page_ = resourceOr(resources_ / "index.html", "<h1>Vantrel Log</h1><p>index.html missing from the app bundle</p>");
    return *page_;
  }

  // Answering and closing

  void respond(const ConnectionPtr& connection, std::string bytes) {
    if (connection->closed) return;  // pushed out while it waited for the logger
    cutAfter(connection, deadlines_.answer);
    auto owned = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(connection->socket, asio::buffer(*owned),
                      [this, connection, owned](const asio::error_code& error, std::size_t) {
                        if (connection->closed) return;
                        if (error) {
                          drop(connection);
                        } else {
                          linger(connection);
                        }
                      });
  }

  // Closing a socket with unread bytes resets it, and the reset can overtake the answer at the
  // peer: say we are done, read what the peer still sends, and close at its end or after a while.
  void linger(const ConnectionPtr& connection) {
    asio::error_code ignored;
    connection->socket.shutdown(tcp::socket::shutdown_send, ignored);
    connection->deadline.expires_after(seconds(lingerSeconds));
    connection->deadline.async_wait([this, connection](const asio::error_code& error) {
      if (!error) release(connection, false);
    });
    discardUntilEnd(connection);
  }

  void discardUntilEnd(const ConnectionPtr& connection) {
    connection->socket.async_read_some(asio::buffer(connection->buffer),
                                       [this, connection](const asio::error_code& error, std::size_t) {
                                         if (connection->closed) return;
                                         if (error) {
                                           release(connection, false);
                                         } else {
                                           discardUntilEnd(connection);
                                         }
                                       });
  }

  // Streams

  void openStream(const ConnectionPtr& connection, bool paired) {
    if (!makeRoomForStream(connection->peer, paired)) {
      release(connection, false);
      return;
    }
    held_.remove(connection);  // a stream counts in the limits of streams instead
    keepAlive(connection->socket);
    auto stream = std::make_shared<Stream>(Stream{connection, paired});
    streams_.push_back(stream);
    streamCount_ = streams_.size();
    auto head = std::make_shared<std::string>(streamHead);
    stream->sending = true;
    stream->sendStarted = SteadyClock::now();
    asio::async_write(connection->socket, asio::buffer(*head), [this, stream, head](const asio::error_code& error, std::size_t) {
      stream->sending = false;
      if (error) removeStream(stream);
    });
    watchStream(stream);
  }

  // A paired phone's stream never makes room for an unpaired one, and unpaired streams of one
  // address make room for their own. False when every stream is paired and the newcomer is not.
  bool makeRoomForStream(const std::string& peer, bool paired) {
    std::vector<StreamPtr> unpaired;
    std::copy_if(streams_.begin(), streams_.end(), std::back_inserter(unpaired),
                 [](const StreamPtr& stream) { return !stream->paired; });
    const PeerTally<StreamPtr> tally(unpaired, [](const StreamPtr& stream) { return stream->connection->peer; });
    std::optional<StreamPtr> leaving;
    if (!paired && tally.count(peer) >= unpairedStreamsPerAddress) {
      leaving = tally.oldest(peer);
    } else if (streams_.size() >= streamLimit) {
      leaving = tally.oldestOfBusiest();
      // Every slot holds a paired phone's stream: the newcomer takes the place of the oldest,
      // most likely a phone that has gone without a word.
      if (!leaving && paired) leaving = streams_.front();
      if (!leaving) return false;
    }
    if (leaving) removeStream(*leaving);
    return true;
  }

  // A stream's peer sends nothing after its request; a read ends only when it goes away.
  void watchStream(const StreamPtr& stream) {
    const ConnectionPtr& connection = stream->connection;
    connection->socket.async_read_some(asio::buffer(connection->buffer),
                                       [this, stream](const asio::error_code& error, std::size_t) {
                                         if (stream->connection->closed) return;
                                         if (error) {
                                           removeStream(stream);
                                         } else {
                                           watchStream(stream);
                                         }
                                       });
  }

  // By value: the caller's reference may be the very entry erased. What is left unsent of its
  // frames is stale by now.
  void removeStream(StreamPtr stream) {
    std::erase(streams_, stream);
    streamCount_ = streams_.size();
    stream->connection->close(true);
  }

  void sendFrames(const std::shared_ptr<const std::string>& paired, const std::shared_ptr<const std::string>& unpaired) {
    const SteadyClock::time_point now = SteadyClock::now();
    std::vector<StreamPtr> stuck;
    for (const StreamPtr& stream : streams_) {
      if (stream->sending) {
        // A phone that reads nothing gets no more frames piled up; one that stays stuck goes.
        if (now - stream->sendStarted > seconds(frameSeconds)) stuck.push_back(stream);
        continue;
      }
      std::shared_ptr<const std::string> frame = stream->paired ? paired : unpaired;
      stream->sending = true;
      stream->sendStarted = now;
      asio::async_write(stream->connection->socket, asio::buffer(*frame),
                        [this, stream, frame](const asio::error_code& error, std::size_t) {
                          stream->sending = false;
                          if (error) removeStream(stream);
                        });
    }
    for (const StreamPtr& stream : stuck) removeStream(stream);
  }

  // Requests for the model, which lives on the main thread

  void resetMinMax() {
    executor_.post([weak = weak_from_this(), serving = serving_] {
      const std::shared_ptr<Network> self = weak.lock();
      if (self && self->stillServing(serving) && self->model_) self->model_->resetMinMax();
    });
  }

  // Main thread: whether the server has not stopped since it took a request in `serving`.
  bool stillServing(std::uint64_t serving) const { return serving != 0 && serving == servingOnMain_; }

  void record(const ConnectionPtr& connection, bool on) {
    const std::uint64_t id = ++lastRecordID_;
    auto timer = std::make_unique<asio::steady_timer>(io_, seconds(recordSeconds));
    timer->async_wait([this, id](const asio::error_code& error) {
      if (!error) answerRecord(id, DashboardBodies::recordAnswer(false, true, std::nullopt, DashboardBodies::noAnswerText));
    });
    records_.emplace(id, RecordWait{connection, std::move(timer)});
    executor_.post([weak = weak_from_this(), id, on, serving = serving_] {
      const std::shared_ptr<Network> self = weak.lock();
      if (self && self->stillServing(serving)) self->toggleRecord(id, on);
    });
  }

  // Main thread: hands the request to the engine, whose answer comes back on the logger thread.
  void toggleRecord(std::uint64_t id, bool on) {
    auto reply = [weak = weak_from_this(), id](std::string body) {
      if (const std::shared_ptr<Network> self = weak.lock()) {
        asio::post(self->io_, [network = self.get(), id, body = std::move(body)] { network->answerRecord(id, body); });
      }
    };
    if (model_ && model_->state().replay) {
      // A replay disconnected the car: say so, where a bare refusal would read as a fault.
      reply(DashboardBodies::recordAnswer(false, false, std::nullopt, DashboardBodies::replayingText));
    } else if (!model_ || model_->state().status.phase.kind != LoggerEngine::Phase::Kind::live) {
      reply(DashboardBodies::recordAnswer(false, false, std::nullopt, std::nullopt));
    } else if (const std::shared_ptr<LoggerEngine>& engine = model_->state().engine) {
      engine->setRecord(on, [reply, on](const LoggerEngine::RecordResult& result) {
        if (result.error) {
          reply(DashboardBodies::recordAnswer(false, true, std::nullopt, std::string(result.error->what())));
          return;
        }
        std::optional<std::string> file;
        if (result.file) file = result.file->string();
        reply(DashboardBodies::recordAnswer(on && file, true, file, std::nullopt));
      });
    } else {
      reply(DashboardBodies::recordAnswer(false, true, std::nullopt, std::string(LoggerEngine::NotConnected().what())));
    }
  }

  // The first of the logger's answer and the time-out answers; the other finds nothing waiting.
  void answerRecord(std::uint64_t id, const std::string& body) {
    const auto waiting = records_.find(id);
    if (waiting == records_.end()) return;
    RecordWait wait = std::move(waiting->second);
    records_.erase(waiting);
    wait.timer->cancel();
    respond(wait.connection, response("200 OK", jsonType, body, {}, false));
  }

  MainExecutor& executor_;
  const std::filesystem::path resources_;
  const Deadlines deadlines_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;

  mutable std::mutex snapshotMutex_;
  Snapshot snapshot_;
  std::atomic<std::size_t> streamCount_ = 0;
  QPointer<AppModel> model_;
  // The main thread's own: which start the server serves since, 0 once stopped.
  std::uint64_t servingOnMain_ = 0;
  std::uint64_t lastServing_ = 0;

  // The network thread's own.
  std::shared_ptr<tcp::acceptor> acceptor_;
  std::string token_;
  std::uint64_t serving_ = 0;       // which start the connections came in under
  std::list<ConnectionPtr> held_;  // every open connection that is not a stream, oldest first
  std::deque<StreamPtr> streams_;
  std::map<std::uint64_t, RecordWait> records_;
  std::uint64_t lastRecordID_ = 0;
  std::optional<std::string> page_;
};

DashboardServer::DashboardServer(MainExecutor& executor, std::filesystem::path resources, std::uint16_t port,
                                 std::string address)
    : DashboardServer(executor, std::move(resources), port, std::move(address), Deadlines{requestSeconds, answerSeconds}) {}

DashboardServer::DashboardServer(MainExecutor& executor, std::filesystem::path resources, std::uint16_t port,
                                 std::string address, Deadlines deadlines)
    : network_(std::make_shared<Network>(executor, std::move(resources), deadlines)),
      port_(port),
      address_(std::move(address)) {}

DashboardServer::~DashboardServer() = default;

std::string DashboardServer::listenFailureLine(std::uint16_t port, std::string_view reason) {
  return "VantrelLog web: cannot listen on " + std::to_string(port) + ": " + std::string(reason);
}

std::optional<std::string> DashboardServer::start(AppModel& model, const std::string& token) {
  if (model_ != &model) {
    model_ = &model;
    network_->setModel(&model);
    watch_ = std::make_unique<QObject>();
    QObject::connect(&model, &AppModel::changed, watch_.get(), [this](AppModel::Aspects aspects) {
      if (aspects & (AppModel::Aspect::connection | AppModel::Aspect::status)) publish();
    });
    QObject::connect(&model, &QObject::destroyed, watch_.get(), [this] { network_->publish({}); });
  }
  publish();
  if (listeningPort_ != 0) return std::nullopt;

  auto acceptor = std::make_shared<tcp::acceptor>(network_->io());
  asio::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address(address_, error), port_);
  if (!error) acceptor->open(endpoint.protocol(), error);
  if (!error) acceptor->set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor->bind(endpoint, error);
  if (!error) acceptor->listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    const std::string line = listenFailureLine(port_, error.message());
    syslog(LOG_WARNING, "%s", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    return "Cannot listen on port " + std::to_string(port_) + ": " + error.message();
  }
  listeningPort_ = acceptor->local_endpoint().port();
  network_->listen(std::move(acceptor), token);
  return std::nullopt;
}

void DashboardServer::stop() {
  if (listeningPort_ == 0) return;
  listeningPort_ = 0;
  network_->stopServing();
}

void DashboardServer::broadcast(const AppModel& model) {
  const double now = uptime();
  if (now - lastFrame_ < frameInterval) return;
  if (network_->streamCount() == 0) return;
  lastFrame_ = now;
  const nlohmann::json frame = DashboardBodies::liveFrame(model);
  std::optional<std::string> paired = DashboardBodies::eventBytes(frame);
  if (!paired) return;
  auto pairedFrame = std::make_shared<const std::string>(std::move(*paired));
  std::shared_ptr<const std::string> unpairedFrame = pairedFrame;
  if (DashboardBodies::hasPosition(frame)) {
    std::optional<std::string> unpaired = DashboardBodies::eventBytes(DashboardBodies::withoutPosition(frame));
    if (!unpaired) return;
    unpairedFrame = std::make_shared<const std::string>(std::move(*unpaired));
  }
  network_->send(std::move(pairedFrame), std::move(unpairedFrame));
}

std::vector<std::string> DashboardServer::phoneLinks(std::string_view token) const {
  return PhoneLinks::phoneLinks(token);
}

std::uint16_t DashboardServer::listeningPort() const { return listeningPort_; }

void DashboardServer::publish() {
  Network::Snapshot snapshot;
  if (model_) {
    snapshot.recording = model_->recording();
    snapshot.pairedMeta = DashboardBodies::meta(*model_, true);
    snapshot.unpairedMeta = DashboardBodies::meta(*model_, false);
  }
  network_->publish(std::move(snapshot));
}

}  // namespace vantrel

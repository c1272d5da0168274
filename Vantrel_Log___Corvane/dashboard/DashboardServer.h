#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "model/WebDashboard.h"

namespace vantrel {

class MainExecutor;

/// The phone dashboard: a small HTTP/1.1 server that gives a phone or tablet on the same network
/// the gauge page ("index.html"), its manual ("help.html"), the live values as Server-Sent Events
/// ("/stream") and the session's description ("/api/meta"), and lets a paired phone start and stop
/// recording ("/api/record") and reset min/max ("/api/reset").
///
/// One connection carries one request, answered with "Connection: close"; a "/stream" connection
/// stays open for the frames. Every other connection has a deadline for as long as it is open: a
/// request is read until its empty line, the peer's end of sending or 8,192 bytes, and one not
/// complete 10 s after connecting is closed without an answer; a record request waits 3 s at most
/// for the logger; an answer not written 10 s after it began is cut off; a peer given its whole
/// answer has 2 s to close its end. A peer that reads nothing holds its connection no longer.
///
/// Limits keep one host on the network from crowding out the phone. A connection counts in them
/// from its arrival until it closes, while it waits for its request, for the logger or for its
/// answer to be read alike. Past a limit a newcomer closes the oldest connection of its own address
/// when that address holds its share, else the oldest of the address that holds the most, so a
/// host that floods only pushes out its own. A paired phone's stream never makes room for an
/// unpaired one: once every stream is paired, a new paired stream closes the oldest, and a new
/// unpaired one is closed without an answer (its page tries again). However many the limits allow,
/// the server never holds more connections than a quarter of the process's open-file limit, so the
/// rest of the program keeps three quarters of its descriptors whatever the network sends.
///
/// Stopping closes every connection the server holds, whatever it waits for: nothing that arrived
/// before the stop is answered or acted on after it.
///
/// Threads: the network runs on one thread of its own, "web dashboard", which never waits for the
/// main thread. What it answers about the model comes from a copy the main thread publishes
/// whenever the connection or the status changes; record and reset requests hop to the main
/// thread through the executor and come back without blocking. `start`, `stop` and `broadcast`
/// are called on the main thread.
class DashboardServer final : public WebDashboard {
 public:
  /// Most bytes of one request read.
  static constexpr std::size_t requestLimit = 8192;
  /// Seconds a connection has to deliver a whole request.
  static constexpr double requestSeconds = 10.0;
  /// Seconds an answer may take to be written. The largest, the manual, is some 50 KB: this asks
  /// for 5 KB a second, far less than any link a phone loads the page over.
  static constexpr double answerSeconds = 10.0;
  /// Connections that are not streams (waiting for their request, for the logger or for their
  /// answer to be read), in all.
  static constexpr std::size_t connectionLimit = 64;
  /// Such connections from one address: a page loads its parts over six parallel connections at
  /// most, so this leaves room for a few pages at once.
  static constexpr std::size_t connectionsPerAddress = 16;
  /// The server's connections, streams included, number at most the open-file limit (RLIMIT_NOFILE)
  /// divided by this: at the usual limit of 1,024 that is 256, and the limits of connections and
  /// streams (96 in all) bind first; below 384 this one does.
  static constexpr std::size_t openFileShare = 4;
  /// Open streams, in all.
  static constexpr std::size_t streamLimit = 32;
  /// Unpaired streams from one address: half the streams, so one host cannot take every slot.
  static constexpr std::size_t unpairedStreamsPerAddress = 16;
  /// Seconds a frame may stay unsent before its stream is closed.
  static constexpr double frameSeconds = 10.0;
  /// Seconds between two frames at the least.
  static constexpr double frameInterval = 0.1;
  /// Seconds a record request waits for the logger.
  static constexpr double recordSeconds = 3.0;
  /// How long the pairing cookie lives, in seconds (365 days).
  static constexpr long cookieSeconds = 31536000;

  /// How long a connection may take over its request and over its answer, in seconds; tests
  /// shorten them.
  struct Deadlines {
    double request;
    double answer;
  };

  /// A stopped server. It serves the files of `resources` and, once started, listens on `port` of
  /// `address` (every IPv4 interface by default; tests give 127.0.0.1 and port 0, a free port the
  /// kernel picks). `executor` runs its work on the main thread.
  DashboardServer(MainExecutor& executor, std::filesystem::path resources, std::uint16_t port = WebDashboard::port,
                  std::string address = "0.0.0.0");
  /// The same with deadlines other than `requestSeconds` and `answerSeconds`.
  DashboardServer(MainExecutor& executor, std::filesystem::path resources, std::uint16_t port, std::string address,
                  Deadlines deadlines);
  ~DashboardServer() override;

  DashboardServer(const DashboardServer&) = delete;
  DashboardServer& operator=(const DashboardServer&) = delete;

  std::optional<std::string> start(AppModel& model, const std::string& token) override;
  /// Returns once the port accepts no more connections and every connection is closed.
  void stop() override;
  void broadcast(const AppModel& model) override;
  std::vector<std::string> phoneLinks(std::string_view token) const override;

  /// The port listened on; 0 while stopped.
  std::uint16_t listeningPort() const;

  /// The line written to the system log and to standard error when the port cannot be had.
  static std::string listenFailureLine(std::uint16_t port, std::string_view reason);

 private:
  class Network;

  // Copies what the answers tell of the model for the network thread.
  void publish();

  std::shared_ptr<Network> network_;
  const std::uint16_t port_;
  const std::string address_;
  std::uint16_t listeningPort_ = 0;
  QPointer<AppModel> model_;
  std::unique_ptr<QObject> watch_;  // follows the model's changes while serving
  double lastFrame_ = -1e300;
};

}  // namespace vantrel

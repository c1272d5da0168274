#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "appmodel/AppModelFixture.h"
#include "dashboard/DashboardServer.h"
#include "platform/FileBytes.h"
#include "support/LoopbackClient.h"
#include "support/TempFolder.h"
#include "support/app/PullFixtures.h"

namespace vantrel::test {

/// A model over a fresh HOME and a phone dashboard server on 127.0.0.1 on a free port, serving a
/// page and a manual of the test's own. Start both with `serve`.
class DashboardFixture : public AppModelFixture {
 public:
  static constexpr const char* token = "0123456789abcdef0123456789abcdef";
  static constexpr const char* page = "<p>gauges</p>";
  static constexpr const char* manual = "<p>manual</p>";
  /// What RECORD and RESET answer a phone that is not paired.
  static constexpr const char* notPairedBody =
      R"({"recording":false,"live":false,"file":null,"error":"not paired - open the phone link from the computer )"
      R"((Logger > Copy Phone Dashboard Link) to use RECORD and RESET here"})";

 protected:
  DashboardFixture() : server_(fakes_.executor, resources_.path(), 0, "127.0.0.1") { writeResources(); }

  /// A server whose connections have the given time for their request and for their answer.
  explicit DashboardFixture(DashboardServer::Deadlines deadlines)
      : server_(fakes_.executor, resources_.path(), 0, "127.0.0.1", deadlines) {
    writeResources();
  }

  void serve() {
    start();
    server_.start(*model_, token);
    ASSERT_NE(server_.listeningPort(), 0);
  }

  /// A simulated session, started and live.
  bool connectedLive() {
    connect();
    return pumpUntil([&] { return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, 30);
  }

  /// REPLAY of a pull of forty seconds at 3,000 rpm, as the pulls list opens it; whether it opened.
  bool replaying() {
    model_->openReplay(home_.folder().write(data("pulls/pull-20240612-184501.csv"), steadyPullCsv(40, 3000, 20)));
    return model_->state().replay != nullptr;
  }

  std::uint16_t port() const { return server_.listeningPort(); }

  /// One request and the whole answer, the main thread's work run meanwhile; none when the server
  /// did not close the connection within `timeout`.
  std::optional<std::string> ask(std::string_view request, double timeout = 5) {
    return LoopbackClient::exchange(port(), request, timeout, [this] { fakes_.executor.runPending(); });
  }

  /// A GET of `target` with the given extra header lines (each ending in CR LF).
  std::optional<std::string> get(std::string_view target, std::string_view headers = "", std::string_view method = "GET") {
    return ask(std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: phone\r\n" + std::string(headers) + "\r\n");
  }

  /// A whole answer as the server writes it: status line, the fixed headers, `extra` header lines
  /// (each ending in CR LF) and the body.
  static std::string answer(std::string_view status, std::string_view type, std::string_view body,
                            std::string_view extra = "") {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(type) + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nCache-Control: no-store\r\n" + std::string(extra) +
           "Connection: close\r\n\r\n" + std::string(body);
  }

  /// Serves the manual we ship in place of the test's own and returns it: some 50 KB, more than a
  /// small receive window and the kernel's buffers take at once.
  std::string serveShippedManual() const {
    std::string shipped = readFileBytes(std::filesystem::path(VANTREL_RESOURCES) / "help.html", 1 << 20).value_or("");
    EXPECT_GT(shipped.size(), 40000u);
    resources_.write("help.html", shipped);
    return shipped;
  }

  void writeResources() const {
    resources_.write("index.html", page);
    resources_.write("help.html", manual);
  }

  static std::string body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }
  static std::string headers(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 4); }

  TempFolder resources_;
  DashboardServer server_;
};

}  // namespace vantrel::test

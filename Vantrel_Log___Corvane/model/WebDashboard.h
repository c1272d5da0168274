#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class AppModel;

/// The phone dashboard server: phones on the local network open a page that shows the live gauges.
/// A new server does not listen.
class WebDashboard {
 public:
  /// The TCP port the server listens on.
  static constexpr int port = 8733;

  virtual ~WebDashboard() = default;

  /// Starts listening, pairing phones with `token`, and serves `model`, which must stay on the main
  /// thread. While listening already, only the model is taken: the earlier token stays. Returns
  /// none when listening; otherwise why not, for the person ("Cannot listen on port 8733: Address
  /// already in use"), after logging it. The server then stays stopped; a later start tries again.
  virtual std::optional<std::string> start(AppModel& model, const std::string& token) = 0;

  /// Stops listening and closes every open connection.
  virtual void stop() = 0;

  /// Sends the model's live state to every open connection, at most one frame every 0.1 s.
  virtual void broadcast(const AppModel& model) = 0;

  /// The links a phone opens, one per local network address, each carrying `token`.
  virtual std::vector<std::string> phoneLinks(std::string_view token) const = 0;
};

/// A dashboard that never listens and has no links: the stand-in until the server exists.
class NullWebDashboard final : public WebDashboard {
 public:
  std::optional<std::string> start(AppModel&, const std::string&) override { return std::nullopt; }
  void stop() override {}
  void broadcast(const AppModel&) override {}
  std::vector<std::string> phoneLinks(std::string_view) const override { return {}; }
};

}  // namespace vantrel

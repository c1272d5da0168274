#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/WebDashboard.h"

namespace vantrel::test {

/// Hands every call to a server the test owns, so the model's own display tick decides when frames
/// go out, as in the running program, while the test keeps the server.
class ForwardingDashboard final : public WebDashboard {
 public:
  explicit ForwardingDashboard(WebDashboard& server) : server_(server) {}

  std::optional<std::string> start(AppModel& model, const std::string& token) override {
    return server_.start(model, token);
  }
  void stop() override { server_.stop(); }
  void broadcast(const AppModel& model) override { server_.broadcast(model); }
  std::vector<std::string> phoneLinks(std::string_view token) const override { return server_.phoneLinks(token); }

 private:
  WebDashboard& server_;
};

}  // namespace vantrel::test

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/WebDashboard.h"

namespace vantrel::test {

/// A phone dashboard that only records what it is told. Its record is shared, so the test keeps
/// reading it after the model has taken the dashboard.
class RecordingDashboard final : public WebDashboard {
 public:
  struct Record {
    std::vector<std::string> startTokens;
    int stops = 0;
    int broadcasts = 0;
    bool hasAddress = true;  ///< false: this computer has no address a phone could reach
    std::optional<std::string> startFailure;  ///< what every start answers; none: it listens
  };

  explicit RecordingDashboard(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  std::optional<std::string> start(AppModel&, const std::string& token) override {
    record_->startTokens.push_back(token);
    return record_->startFailure;
  }
  void stop() override { ++record_->stops; }
  void broadcast(const AppModel&) override { ++record_->broadcasts; }
  std::vector<std::string> phoneLinks(std::string_view token) const override {
    if (!record_->hasAddress) return {};
    return {"http://192.0.2.1:8733/?token=" + std::string(token)};
  }

 private:
  std::shared_ptr<Record> record_;
};

}  // namespace vantrel::test

#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/LoggerEngine.h"
#include "support/Eventually.h"

namespace vantrel::test {

/// Everything an engine published, gathered from its logger thread: every status in order and
/// the samples.
class EngineWatch {
 public:
  using Status = LoggerEngine::Status;

  /// Installs the status, sample and trace callbacks; call before `start`.
  void attach(LoggerEngine& engine) {
    engine.setOnStatus([this](const Status& status) {
      std::lock_guard guard(lock_);
      statuses_.push_back(status);
    });
    engine.setOnSample([this](const Sample& sample) {
      std::lock_guard guard(lock_);
      samples_.push_back(sample);
    });
    engine.setOnTrace([this](const std::string& line) {
      std::lock_guard guard(lock_);
      traced_.push_back(line);
    });
  }

  /// The trace lines given so far, in order.
  std::vector<std::string> traced() const {
    std::lock_guard guard(lock_);
    return traced_;
  }

  std::vector<Status> statuses() const {
    std::lock_guard guard(lock_);
    return statuses_;
  }

  /// The published messages in order, each once where it repeats.
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const Status& status : statuses()) {
      if (texts.empty() || texts.back() != status.message) texts.push_back(status.message);
    }
    return texts;
  }

  std::vector<Sample> samples() const {
    std::lock_guard guard(lock_);
    return samples_;
  }

  std::size_t sampleCount() const {
    std::lock_guard guard(lock_);
    return samples_.size();
  }

  /// The newest sample that satisfies `condition`, waiting for one.
  std::optional<Sample> sampleWhere(const std::function<bool(const Sample&)>& condition, double timeout = 10) const {
    std::optional<Sample> found;
    eventually(
        [&] {
          std::lock_guard guard(lock_);
          const auto match = std::find_if(samples_.rbegin(), samples_.rend(), condition);
          if (match != samples_.rend()) found = *match;
          return found.has_value();
        },
        timeout);
    return found;
  }

  /// Waits until some published status satisfies `condition`; false on time-out.
  bool published(const std::function<bool(const Status&)>& condition, double timeout = 10) const {
    return eventually(
        [&] {
          std::lock_guard guard(lock_);
          return std::any_of(statuses_.begin(), statuses_.end(), condition);
        },
        timeout);
  }

  /// Waits until the engine has published `phase`.
  bool reached(const LoggerEngine::Phase& phase, double timeout = 10) const {
    return published([&](const Status& status) { return status.phase == phase; }, timeout);
  }

 private:
  mutable std::mutex lock_;
  std::vector<Status> statuses_;
  std::vector<Sample> samples_;
  std::vector<std::string> traced_;
};

}  // namespace vantrel::test

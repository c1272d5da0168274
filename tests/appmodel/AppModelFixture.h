#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/AppModel.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"

namespace vantrel::test {

/// A model started over a fresh HOME: write the data folder's files first, then `start`.
class AppModelFixture {
 protected:
  /// Every session the model started is over before the folders go.
  ~AppModelFixture() {
    model_.reset();
    for (const auto& engine : engines_) {
      engine->stop();
      engine->wait(10);
    }
  }

  /// The data folder, relative to HOME.
  static std::filesystem::path data(const std::string& name) { return std::filesystem::path("Documents/Vantrel Log") / name; }

  std::filesystem::path dataFolder() const { return home_.path() / "Documents" / "Vantrel Log"; }
  void writeData(const std::string& name, const std::string& bytes) const { home_.folder().write(data(name), bytes); }
  std::string readData(const std::string& name) const { return home_.folder().read(data(name)); }
  bool hasData(const std::string& name) const { return std::filesystem::exists(home_.path() / data(name)); }

  AppModel& start() {
    model_ = std::make_unique<AppModel>(fakes_.services());
    return *model_;
  }

  /// The model's state, writable.
  AppModel::State& state() { return AppModelProbe::state(*model_); }

  /// CONNECT; the session it started (none when refused) is stopped at the end of the test.
  std::shared_ptr<LoggerEngine> connect() {
    model_->connect();
    const std::shared_ptr<LoggerEngine> engine = model_->state().engine;
    if (engine) engines_.push_back(engine);
    return engine;
  }

  /// Runs the main thread's posted work until the session is live; false when it was not within
  /// `timeout` seconds.
  bool goesLive(double timeout = 30) {
    return pumpUntil([&] { return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, timeout);
  }

  /// Runs what the engine and the background posted to the main thread until `condition` holds;
  /// false when it did not within `timeout` seconds.
  bool pumpUntil(const std::function<bool()>& condition, double timeout = 10) {
    return eventually(
        [&] {
          fakes_.executor.runPending();
          return condition();
        },
        timeout);
  }

  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
  std::vector<std::shared_ptr<LoggerEngine>> engines_;
};

}  // namespace vantrel::test

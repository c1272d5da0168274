#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/EngineWatch.h"
#include "engine/LoggerEngine.h"
#include "support/TempFolder.h"

namespace vantrel::test {

/// Sessions on the simulated cable, ECU and LM-1 in a fresh home folder; every engine started is
/// stopped and waited for when the test ends.
class SimulatedSession : public testing::Test {
 protected:
  SimulatedSession() {
    config.simulate = true;
    config.widebandPort = "sim";
  }

  ~SimulatedSession() override {
    for (const auto& engine : engines_) {
      engine->stop();
      engine->wait(10);
    }
  }

  /// A started engine with `watch` (one of the fixture's, which outlive every engine) attached.
  std::shared_ptr<LoggerEngine> started(EngineWatch& watch, std::shared_ptr<GpsSource> gps = nullptr) {
    auto engine = LoggerEngine::make(config);
    engine->setSimulatorReplyDelay(0);
    watch.attach(*engine);
    engine->setGps(std::move(gps));
    engine->start();
    engines_.push_back(engine);
    return engine;
  }

  ScopedHome home;
  LoggerEngine::Config config;
  EngineWatch watch;
  EngineWatch other;

 private:
  std::vector<std::shared_ptr<LoggerEngine>> engines_;
};

}  // namespace vantrel::test

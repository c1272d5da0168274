#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineWatch.h"
#include "engine/LoggerEngine.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "sim/SimEngine.h"
#include "sim/SimOpenPort.h"
#include "support/FakeOpenport.h"
#include "support/ManualClock.h"
#include "support/SimulatedECU.h"
#include "support/TempFolder.h"

namespace vantrel::test {

/// A real session on the fake Openport (a pseudo-terminal) with the simulated car's ECU behind it:
/// set `config`, then `start`. The sensor search is off unless a test turns it on.
class CableSession : public testing::Test {
 protected:
  CableSession() {
    config.openportPath = fake.path();
    config.sensorSearch = false;
    fake.setECU(test::simulatedECU(sim, [this](const Bytes&, std::optional<Bytes> reply) {
      return silent ? std::nullopt : reply;
    }));
  }

  ~CableSession() override {
    if (engine) {
      engine->stop();
      engine->wait(10);
    }
  }

  void start() {
    engine = LoggerEngine::make(config);
    watch.attach(*engine);
    engine->setOnPortFound(onPortFound);
    engine->start();
  }

  /// The session's failure text, once it failed.
  std::string failure() {
    EXPECT_TRUE(engine->wait(10));
    const LoggerEngine::Status status = engine->status();
    EXPECT_EQ(status.phase.kind, LoggerEngine::Phase::Kind::failed);
    EXPECT_EQ(status.hz, 0);
    return status.phase.message;
  }

  /// The diary's messages, without their time stamps.
  std::vector<std::string> diary() const {
    std::vector<std::string> messages;
    const std::string text = readFileBytes(home.path() / "Documents" / "Vantrel Log" / "session.log").value_or("");
    for (const std::string_view line : splitLines(text)) {
      if (line.size() > 25) messages.emplace_back(line.substr(25));
    }
    return messages;
  }

  test::ScopedHome home;
  test::ManualClock clock;  // the simulated car idles
  std::shared_ptr<SimOpenPort> sim = std::make_shared<SimOpenPort>(std::make_shared<SimEngine>(clock.clock()));
  std::atomic<bool> silent = false;
  FakeOpenport fake;
  LoggerEngine::Config config;
  LoggerEngine::PortFoundCallback onPortFound;  // given to the engine by `start`
  EngineWatch watch;
  std::shared_ptr<LoggerEngine> engine;
};

}  // namespace vantrel::test

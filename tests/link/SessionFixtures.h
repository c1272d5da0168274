#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/ECUSession.h"
#include "link/PollTiers.h"
#include "link/SSM2.h"
#include "link/SerialPort.h"
#include "sim/SimOpenPort.h"
#include "support/FakeOpenport.h"
#include "support/ManualClock.h"
#include "support/PtyBridge.h"
#include "support/SimulatedECU.h"

namespace vantrel::test {

/// How a test reaches the simulated cable.
enum class Transport {
  direct,      ///< the cable object straight on the simulated cable
  serialPort,  ///< through the real serial port, the simulated cable on a pseudo-terminal
};

/// The test-name part of a transport, for tests run over both.
inline std::string transportName(const testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::direct ? "Direct" : "OverSerialPort";
}

/// A session on the simulated cable, the car pinned at idle (its time does not move unless the
/// test moves it), the ECU answering without delay.
class SessionOnSimulator : public testing::Test {
 protected:
  explicit SessionOnSimulator(Transport transport = Transport::direct) {
    sim->setReplyDelay(0);
    std::shared_ptr<ByteLink> link = sim;
    if (transport == Transport::serialPort) {
      bridge = std::make_unique<PtyBridge>(sim, "sim cable pty");
      link = std::make_shared<SerialPort>(bridge->path(), 115200);
    }
    cable = std::make_shared<OpenPort>(link);
    session = std::make_unique<ECUSession>(cable);
  }

  ~SessionOnSimulator() override {
    session.reset();
    cable.reset();
    sim->close();
  }

  /// Connects as the simulated car marked as COBB-flashed.
  void connectCOBB(const std::vector<std::string>& slowKeys = PollTiers::defaultSlowKeys(), int slowEvery = 4) {
    session->connectBuiltIn(true, {}, {}, slowKeys, slowEvery);
  }

  /// The SSM2 reads one poll sent.
  int readsOfOnePoll() {
    const int before = sim->ssmReads();
    session->poll();
    return sim->ssmReads() - before;
  }

  ManualClock clock;
  std::shared_ptr<SimEngine> engine = std::make_shared<SimEngine>(clock.clock());
  std::shared_ptr<SimOpenPort> sim = std::make_shared<SimOpenPort>(engine);
  std::unique_ptr<PtyBridge> bridge;
  std::shared_ptr<OpenPort> cable;
  std::unique_ptr<ECUSession> session;
};

/// A session over the real serial port and cable protocol, on the fake cable with the simulated
/// car's ECU behind it; the car stays at idle unless the test moves the clock.
class SessionOnFakeCable : public testing::Test {
 protected:
  SessionOnFakeCable() { ecuAnswers(); }

  /// The simulated ECU answers, through `edit` when one is given.
  void ecuAnswers(ReplyEdit edit = {}) { fake.setECU(simulatedECU(sim, std::move(edit))); }

  /// The SSM2 address reads the cable sent, without the CAN id.
  std::vector<Bytes> reads() const {
    std::vector<Bytes> sent = fake.ecuRequests();
    std::erase_if(sent, [](const Bytes& request) { return request.empty() || request[0] != SSM2::readCommand; });
    return sent;
  }

  ManualClock clock;
  std::shared_ptr<SimEngine> engine = std::make_shared<SimEngine>(clock.clock());
  std::shared_ptr<SimOpenPort> sim = std::make_shared<SimOpenPort>(engine);
  FakeOpenport fake;
  std::shared_ptr<OpenPort> cable = std::make_shared<OpenPort>(std::make_shared<SerialPort>(fake.path(), 115200));
  ECUSession session{cable};
};

}  // namespace vantrel::test

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "link/LinkError.h"
#include "link/OpenPort.h"
#include "link/SerialPort.h"
#include "sim/SimOpenPort.h"
#include "link/SessionFixtures.h"
#include "settings/ParamsStandard.h"
#include "sim/MidPullOBD.h"
#include "support/ByteInbox.h"
#include "support/ErrorText.h"
#include "support/HeardCAN.h"
#include "support/ManualClock.h"
#include "support/PtyBridge.h"

namespace vantrel {
namespace {

using test::errorText;

using test::Transport;
using test::transportName;

constexpr std::uint32_t ecu = 0x7E0;

/// The simulated cable, with the car pinned 8 s into its cycle (mid-pull), spoken to by the real
/// cable protocol: straight, or through a serial port on a pseudo-terminal.
class SimCableThroughOpenPort : public ::testing::TestWithParam<Transport> {
 protected:
  SimCableThroughOpenPort() {
    clock.advance(8);
    if (GetParam() == Transport::direct) {
      link = sim;
    } else {
      bridge = std::make_unique<test::PtyBridge>(sim, "sim cable pty");
      link = std::make_shared<SerialPort>(bridge->path(), 115200);
    }
    cable = std::make_unique<OpenPort>(link);
  }

  ~SimCableThroughOpenPort() override {
    cable.reset();
    link->close();
  }

  /// An ECU request whose valid reply begins with the request's first byte + 0x40.
  Bytes ask(std::string_view request, double timeout = 1.0) {
    const Bytes data = test::hexBytes(request);
    return cable->request(data, ecu, static_cast<std::uint8_t>(data.at(0) + 0x40), std::nullopt, timeout);
  }

  test::ManualClock clock;
  std::shared_ptr<SimEngine> engine = std::make_shared<SimEngine>(clock.clock());
  std::shared_ptr<SimOpenPort> sim = std::make_shared<SimOpenPort>(engine);
  std::unique_ptr<test::PtyBridge> bridge;
  std::shared_ptr<ByteLink> link;
  std::unique_ptr<OpenPort> cable;
};

TEST_P(SimCableThroughOpenPort, HandshakesAsTheSimulatorAndReadsTheBattery) {
  cable->handshake();
  EXPECT_EQ(cable->firmware(), "main code version : 1.17.4877 (simulator)");
  EXPECT_EQ(cable->identify(), "main code version : 1.17.4877 (simulator)");
  EXPECT_DOUBLE_EQ(cable->batteryVolts(), 13.9);
  EXPECT_EQ(engine->cmds(), (std::vector<std::string>{"ati", "atz 1", "ata 2", "ati", "atr 16 3"}));
  EXPECT_EQ(cable->resyncs(), 0u);
}

TEST_P(SimCableThroughOpenPort, OpensTheECUChannelAndReadsSSM2) {
  cable->handshake();
  cable->openISO15765(0x7E0, 0x7E8);
  const std::vector<std::string> log = engine->cmds();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[3], "atc6 3");
  EXPECT_EQ(log[4], "ato6 0 500000 0 4");
  EXPECT_EQ(log[5], "atf6 3 64 4 5");

  // The init reply comes in three pieces and is joined whole.
  const Bytes init = cable->request(test::hexBytes("AA"), ecu, 0xEA, std::nullopt, 1.0);
  ASSERT_EQ(init.size(), 111u);
  EXPECT_EQ(Bytes(init.begin(), init.begin() + 9), test::hexBytes("EA A2 10 11 A6 2A 90 40 97"));
  for (const ParamDef& p : ParamsStandard::all()) {
    const bool announced = (init[static_cast<std::size_t>(*p.byteIndex) + 1] >> *p.bit) & 1;
    EXPECT_EQ(announced, p.key != "fb_knock" && p.key != "fuel_press") << p.key;
  }

  EXPECT_EQ(cable->request(test::hexBytes("A8 00 00 00 1C FF 1F 10 FF 1F 11 FF 1F 12 FF 1F 13"), ecu, 0xE8, 6, 0.5),
            test::hexBytes("E8 AE 41 2B 33 33"));
  const ParamDef& boost = ParamsStandard::all()[9];
  ASSERT_EQ(boost.key, "boost");
  const Bytes read = cable->request(test::hexBytes("A8 00 00 00 24"), ecu, 0xE8, 2, 0.5);
  EXPECT_NEAR(*boost.decode(Bytes{read.at(1)}), 17, 37.0 / 255 / 2);  // mid-pull boost
  EXPECT_EQ(sim->ssmReads(), 2);
  EXPECT_EQ(cable->discardedReplies(), 0u);
}

TEST_P(SimCableThroughOpenPort, ALongReplyArrivesInPiecesAndJoins) {
  cable->handshake();
  cable->openISO15765(0x7E0, 0x7E8);
  // An ECU id of 34 bytes makes the init reply 140 bytes: a first piece and three more.
  Bytes id(34, 0);
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(i);
  sim->setEcuID(id);
  const Bytes init = cable->request(test::hexBytes("AA"), ecu, 0xEA, std::nullopt, 1.0);
  EXPECT_EQ(init.size(), 140u);
  EXPECT_EQ(init, sim->respond(test::hexBytes("AA")));

  // Back to back, a long reply and a short one stay apart.
  sim->setReplyDelay(0);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(cable->request(test::hexBytes("AA"), ecu, 0xEA, 140, 1.0), init);
    EXPECT_EQ(cable->request(test::hexBytes("A8 00 00 00 1C"), ecu, 0xE8, 2, 1.0), test::hexBytes("E8 AE"));
  }
  EXPECT_EQ(cable->resyncs(), 0u);
}

TEST_P(SimCableThroughOpenPort, AnswersOBDIIModes) {
  cable->handshake();
  cable->openISO15765(0x7E0, 0x7E8);
  for (const test::OBDExchange& exchange : test::midPullOBD) {
    SCOPED_TRACE(exchange.request);
    if (exchange.reply.empty()) {
      EXPECT_EQ(errorText([&] { ask(exchange.request, 0.1); }),
                "Openport did not answer `" + std::string(exchange.request) + "… (no ECU reply)`");
    } else if (exchange.reply.starts_with("7F")) {
      EXPECT_EQ(errorText([&] { ask(exchange.request); }),
                "Openport protocol: ECU negative response " + std::string(exchange.reply));
    } else {
      EXPECT_EQ(ask(exchange.request), test::hexBytes(exchange.reply));
    }
  }

  // Mode 04 clears the stored and pending codes.
  EXPECT_EQ(ask("04"), test::hexBytes("44"));
  EXPECT_EQ(ask("03"), test::hexBytes("43 00"));
  EXPECT_EQ(ask("07"), test::hexBytes("47 00"));
  EXPECT_EQ(ask("01 01"), test::hexBytes("41 01 00 07 65 01"));

  // Refusals and silence.
  sim->setAnswersMode09(false);
  EXPECT_EQ(errorText([&] { ask("09 04"); }), "Openport protocol: ECU negative response 7F 09 11");
  // The cable goes on answering after a request without a reply.
  EXPECT_EQ(ask("01 45"), test::hexBytes("41 45 FF"));
}

TEST_P(SimCableThroughOpenPort, OpensAndClosesTheTapThenResets) {
  cable->handshake();
  cable->openTap(500000);
  cable->closeTap();
  cable->reset();
  const std::vector<std::string> log = engine->cmds();
  const std::vector<std::string> tail(log.begin() + 3, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"atc5 3", "ato5 268437504 500000 0 4", "atf5 1 0 4 5", "atc5 6",
                                            "atz 7"}));
  // The reset closed the link.
  EXPECT_EQ(errorText([&] { cable->command("ata", {}, 0.5); }), "serial port is closed");
}

TEST_P(SimCableThroughOpenPort, TheOpenTapCarriesTheCarsEngineSpeedBroadcastUntilClosed) {
  test::HeardCAN heard;
  cable->setOnRawFrame(heard.frameRecorder());
  cable->handshake();
  cable->openISO15765(0x7E0, 0x7E8);
  EXPECT_TRUE(heard.frames().empty());  // a bus no tap listens to passes nothing on

  cable->openTap(500000);
  ASSERT_TRUE(heard.framesAtLeast(40));
  // ECU requests go on while the bus is heard.
  EXPECT_EQ(ask("01 0C"), test::hexBytes("41 0C 46 43"));
  cable->closeTap();
  const std::size_t heardBeforeClose = heard.frames().size();

  const std::vector<CANFrame> frames = heard.frames();
  for (std::size_t at = 0; at + 1 < frames.size(); at += 2) {
    SCOPED_TRACE(at);
    const CANFrame& speed = frames[at];
    const CANFrame& companion = frames[at + 1];
    EXPECT_EQ(speed.id, 0x140u);
    EXPECT_FALSE(speed.extended);
    // Mid-pull: 4497 rpm (0x1191), accelerator 153 of 255, the counter's low 4 bits.
    const std::vector<std::uint8_t> expected{153, static_cast<std::uint8_t>((at / 2) % 16), 0x91, 0x11, 0, 0, 0x0F, 0x01};
    EXPECT_EQ(speed.data, expected);
    EXPECT_EQ(companion.id, 0xD1u);
    EXPECT_EQ(companion.data, std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(companion.timeUS, speed.timeUS);
    if (at >= 2) {
      EXPECT_GT(speed.timeUS, frames[at - 2].timeUS);  // microseconds since the channel opened
    }
  }

  // Nothing follows the close, not even after a while.
  EXPECT_FALSE(heard.framesAtLeast(heardBeforeClose + 1, 0.1));
  // A new tap starts a new count.
  cable->openTap(500000);
  ASSERT_TRUE(heard.framesAtLeast(heardBeforeClose + 2));
  EXPECT_EQ(heard.frames()[heardBeforeClose].data.at(1), 0);
  cable->reset();
  const std::size_t heardBeforeReset = heard.frames().size();
  EXPECT_FALSE(heard.framesAtLeast(heardBeforeReset + 1, 0.1));
}

INSTANTIATE_TEST_SUITE_P(Transports, SimCableThroughOpenPort,
                         ::testing::Values(Transport::direct, Transport::serialPort), transportName);

}  // namespace
}  // namespace vantrel

// The meters a session opens: the wideband of each kind (serial, CAN, simulated) and the oil gauge.

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <future>
#include <thread>

#include "engine/LoggerEngine.h"
#include "link/SerialPort.h"
#include "meters/AFRSource.h"
#include "meters/CANWideband.h"
#include "meters/WidebandDevice.h"
#include "platform/DataFolder.h"
#include "platform/FileBytes.h"
#include "sim/SimEngine.h"
#include "support/ErrorText.h"
#include "support/Eventually.h"
#include "support/FakeSlcan.h"
#include "support/HeldGpsSource.h"
#include "support/ProcessThreads.h"
#include "support/PtyMeter.h"
#include "support/PtyPair.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using test::errorText;

// The tests compare the refusal message whole, so the order and punctuation here have to match the
// engine's text exactly.
const std::string acceptedKinds = "(innovate, aem, plx, zeitronix, techedge, ecotrons, 14point7, apsx, can)";

// The home folder is declared first, so it is set up before the meter and the configuration and
// goes away after them.
class WidebandStart : public testing::Test {
 protected:
  // Leaves the kind set in the shared configuration, so a later start in the same test uses it
  // too.
  std::string failure(const std::string& kind) {
    config.widebandKind = kind;
    return errorText([&] { LoggerEngine::startWideband(meter.path(), config, nullptr); });
  }

  test::ScopedHome home;
  test::PtyMeter meter;
  LoggerEngine::Config config;
};

TEST_F(WidebandStart, UnknownKindsNameEveryAcceptedValue) {
  EXPECT_EQ(failure("bosch"), "wideband \"bosch\" is not a meter this build knows " + acceptedKinds);
  // Blanks around "can" make it no kind at all, though a serial kind is found through them.
  EXPECT_EQ(failure(" can"), "wideband \" can\" is not a meter this build knows " + acceptedKinds);
  EXPECT_EQ(failure("can "), "wideband \"can \" is not a meter this build knows " + acceptedKinds);
}

TEST_F(WidebandStart, ACANWidebandNeedsAnAdapterThatGivesItsVersion) {
  // Nobody answers on the other side of this pair, so the adapter's version reply never comes.
  test::PtyPair silent;
  for (const char* kind : {"can", "CAN"}) {
    config.widebandKind = kind;
    // The path in the message shows that either spelling got as far as the port instead of being
    // refused as an unknown kind. The second round opens the same port again.
    EXPECT_EQ(errorText([&] { LoggerEngine::startWideband(silent.path(), config, nullptr); }),
              silent.path() + " is not an slcan adapter (no version reply)");
  }
  EXPECT_NO_THROW(SerialPort(silent.path(), 115200));  // the refused adapter's port was let go of
}

TEST_F(WidebandStart, ACANWidebandReadsItsMeterThroughTheSlcanAdapter) {
  // Both the trace switch and the data folder are set up before the start, for the diary check at
  // the end.
  LoggerEngine::setTraceToFile(true);
  ASSERT_TRUE(createDataFolder());
  test::FakeSlcan adapter(500);
  adapter.stream({{0, 0x2B1, false, {0x00, 0x04, 0x00}}}, 100);  // a Haltech frame: lambda 1.000
  config.widebandKind = "Can";
  config.canFormat = "  ";  // blank: the layout is picked by the identifiers heard
  config.canKbps = 500;
  const std::shared_ptr<AFRSource> wideband = LoggerEngine::startWideband(adapter.path(), config, nullptr);
  const auto* can = dynamic_cast<const CANWideband*>(wideband.get());
  ASSERT_NE(can, nullptr);
  EXPECT_EQ(can->formatKey(), "auto");
  EXPECT_EQ(can->adapterPath(), adapter.path());
  // Frames are read on another thread, so the first reading has to be waited for. Only a valid
  // reading makes it right to dereference its ratio below, and by then the description can name
  // the layout heard.
  EXPECT_TRUE(test::eventually([&] { return wideband->reading().valid; }));
  // Lambda 1.000 times the 14.7 of gasoline gives 14.7.
  EXPECT_DOUBLE_EQ(*wideband->reading().afr, 14.7);
  EXPECT_TRUE(wideband->description().starts_with("CAN wideband (Haltech) via slcan adapter on " + adapter.path()));
  const std::vector<std::string> threads = test::threadNames();
  EXPECT_NE(std::find(threads.begin(), threads.end(), "wideband can"), threads.end());
  // Its trace lines go to the session's diary.
  EXPECT_TRUE(test::eventually([&] {
    // A diary that is not there yet reads as empty text, so the wait goes on instead of failing.
    const std::string diary = readFileBytes(home.path() / "Documents" / "Vantrel Log" / "session.log").value_or("");
    return diary.find("wideband: CAN Haltech") != std::string::npos;
  }));
  wideband->stop();
}

TEST_F(WidebandStart, ASerialKindOpensItsMeterOnThePort) {
  // The second spelling differs in case and has blanks on both sides, yet has to give the same
  // kind.
  for (const char* kind : {"aem", " AEM\t"}) {
    config.widebandKind = kind;
    const std::shared_ptr<AFRSource> wideband = LoggerEngine::startWideband(meter.path(), config, nullptr);
    const auto* device = dynamic_cast<const WidebandDevice*>(wideband.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->kind(), WidebandKind::aem);
    EXPECT_EQ(device->port(), meter.path());
    wideband->stop();
  }
}

TEST_F(WidebandStart, TheConfiguredSpeedWinsFromOneBaudUp) {
  config.widebandKind = "aem";  // 9600 of its own
  // Zero and -1 both fall back to the meter's own 9600, while 19200 replaces it. The expected
  // values are termios constants because cfgetispeed returns those.
  for (const auto& [baud, speed] : std::vector<std::pair<int, speed_t>>{{0, B9600}, {-1, B9600}, {19200, B19200}}) {
    // A fresh pair each round keeps the speed set in one round from showing in the next.
    test::PtyPair pair;
    config.widebandBaud = baud;
    const std::shared_ptr<AFRSource> wideband = LoggerEngine::startWideband(pair.path(), config, nullptr);
    termios settings{};
    // Both ends of a pseudo-terminal share one set of line settings, so this side sees the speed
    // set through the path.
    ASSERT_EQ(tcgetattr(pair.deviceSide(), &settings), 0);
    EXPECT_EQ(cfgetispeed(&settings), speed) << baud;
    wideband->stop();
  }
}

TEST_F(WidebandStart, APortThatDoesNotOpenGivesItsOpenError) {
  EXPECT_EQ(errorText([&] { LoggerEngine::startWideband("/nonexistent/ttyUSB9", config, nullptr); }),
            "cannot open /nonexistent/ttyUSB9: No such file or directory");
  EXPECT_EQ(errorText([&] { LoggerEngine::startOilGauge("/nonexistent/ttyUSB9"); }),
            "cannot open /nonexistent/ttyUSB9: No such file or directory");
}

TEST_F(WidebandStart, ASimulatedSessionGetsTheSimulatedLM1WhateverTheKind) {
  config.simulate = true;
  config.widebandKind = "can";
  // The path names no port and the kind would need an adapter, so a start that succeeds shows that
  // simulation is decided before either is used.
  const std::shared_ptr<AFRSource> wideband =
      LoggerEngine::startWideband("anything", config, std::make_shared<SimEngine>());
  ASSERT_TRUE(test::eventually([&] { return wideband->reading().valid; }));
  const AFRReading reading = wideband->reading();
  EXPECT_EQ(reading.name, "LM-1");
  EXPECT_GT(*reading.afr, 9.0);
  // The cast to a reference throws for another class, so this also rules out the CAN wideband.
  EXPECT_EQ(dynamic_cast<const WidebandDevice&>(*wideband).port(), "sim");
  wideband->stop();
}

TEST_F(WidebandStart, TheOilGaugeIsAnInnovateChainOnItsPort) {
  const std::shared_ptr<WidebandDevice> gauge = LoggerEngine::startOilGauge(meter.path());
  EXPECT_EQ(gauge->kind(), WidebandKind::innovate);
  EXPECT_EQ(gauge->port(), meter.path());
  gauge->stop();
}

TEST(EngineGps, AReplacedSourceEndsOutsideTheEngineLock) {
  // A source's teardown may take a while (a Bluetooth link's): the engine must not hold its lock
  // through it, or every reader of the engine waits as long.
  const std::shared_ptr<LoggerEngine> engine = LoggerEngine::make(LoggerEngine::Config{});
  auto source = std::make_shared<test::HeldGpsSource>();
  // Declared outside the callback so that it can be joined after the engine call returns. Joining
  // inside would hang for good if the engine held its lock there.
  std::thread reader;
  std::optional<bool> readerAnswered;
  // Runs inside the call that drops the last reference, which stands in for a slow teardown.
  source->whenDestroyed = [&] {
    std::promise<void> answer;
    std::future<void> answered = answer.get_future();
    // The promise moves into the thread, so it is still there to be set if the wait below times
    // out first.
    reader = std::thread([&engine, answer = std::move(answer)]() mutable {
      (void)engine->status();  // takes the engine's lock
      answer.set_value();
    });
    // With the lock held through the teardown, the reader would be stuck, the two seconds would
    // run out and this would be false.
    readerAnswered = answered.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  };
  engine->setGps(source);
  // The engine now holds the last reference, so the next call destroys the source. Without this
  // the teardown would wait for the end of the test.
  source.reset();
  engine->setGps(nullptr);
  reader.join();
  EXPECT_EQ(readerAnswered, true);
}

}  // namespace
}  // namespace vantrel

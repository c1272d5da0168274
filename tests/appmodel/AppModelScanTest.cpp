// The wideband scan in the model: which ports it leaves alone, its lines and findings brought to
// the main thread, and a second press while it runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The simulator before Qt: its `emit` would meet Qt's macro of that name.
#include "sim/SimEngine.h"
#include "sim/SimOpenPort.h"

#include "appmodel/AppModelFixture.h"
#include "support/FakeOpenport.h"
#include "support/FakeUSBNodes.h"
#include "support/ManualClock.h"
#include "support/PtyMeter.h"
#include "support/SimulatedECU.h"
#include "support/WidebandFrames.h"

namespace vantrel::test {
namespace {

using Kind = LoggerEngine::Phase::Kind;

// scan() swaps the model's port list for the test's own, so the outcome does not depend on the
// serial ports of the computer running the tests.
class AppModelScan : public AppModelFixture, public testing::Test {
 protected:
  /// Starts a scan over `ports` and waits for its findings.
  void scan(std::vector<std::string> ports) {
    // The lambda owns the list moved into it, so the model can call it after scan() has returned.
    model_->scanPorts = [ports = std::move(ports)] { return ports; };
    model_->startWidebandScan();
    // Checked before anything is pumped: the flag has to be set inside startWidebandScan() itself,
    // or the wait below would end at once and the test would read the lines of no scan.
    EXPECT_TRUE(model_->state().scanBusy);
    ASSERT_TRUE(pumpUntil([&] { return !model_->state().scanBusy; }, 30));
  }

  const std::vector<std::string>& lines() const { return model_->state().scanLines; }

  static std::string inUse(const std::string& path, const std::string& reason) {
    return path + ": in use by this app (" + reason + ")";
  }
};

TEST_F(AppModelScan, WithoutPortsThereIsOneLine) {
  start();
  // An earlier line is planted so that the equality below also shows that a new scan clears the
  // old lines.
  state().scanLines = {"an earlier scan"};
  scan({});
  EXPECT_EQ(lines(), (std::vector<std::string>{"no serial ports on this computer"}));
  EXPECT_TRUE(model_->state().scanFindings.empty());
}

TEST_F(AppModelScan, WithTheSimulatorEveryPortIsFreeAndAMeterIsFound) {
  PtyMeter meter;
  // The packet is sent again and again, so data is there whenever the scan opens the port. A
  // pseudo-terminal passes bytes at whatever speed is set, so this one meter is found at 19200 and
  // again at 9600.
  meter.stream(WidebandFrames::simLM1Packet(147, 13.2), 0.01);
  // The meter sits where a real session's cable would be.
  writeData("settings.txt", "simulate=yes\nopenport=" + meter.path() + "\n");
  start();
  connect();
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30));
  scan({meter.path()});

  const auto& findings = model_->state().scanFindings;
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].port, meter.path());
  EXPECT_EQ(findings[0].baud, 19200);
  EXPECT_EQ(findings[1].baud, 9600);
  EXPECT_EQ(findings[0].kind, WidebandKind::innovate);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], WidebandScan::findingText(findings[0]));
  EXPECT_EQ(lines()[1], WidebandScan::findingText(findings[1]));
}

TEST_F(AppModelScan, ARealSessionOnAnAutomaticallyFoundCableHoldsEveryLikelyCable) {
  // Two nodes count as likely cables although their product numbers differ. With "openport=auto"
  // the session may use either, so both are withheld. /dev/ttyUSB97 is not among the nodes: it is
  // held because the settings name it as the wideband port.
  const FakeUSBNodes nodes({{"/dev/ttyACM97", 0x0403, 0xCC4C, "Openport 2.0"},
                            {"/dev/ttyACM98", 0x0403, 0xCC4D, "Openport 2.0"},
                            {"/dev/ttyACM99", 0x2341, 0x0043, "Arduino Uno"}});
  writeData("settings.txt", "simulate=no\nopenport=auto\nwideband_port=/dev/ttyUSB97\nsensor_search=no\n");
  start();
  connect();
  scan({"/dev/ttyACM97", "/dev/ttyACM98", "/dev/ttyUSB97"});
  EXPECT_EQ(lines(), (std::vector<std::string>{inUse("/dev/ttyACM97", "Openport"), inUse("/dev/ttyACM98", "Openport"),
                                               inUse("/dev/ttyUSB97", "wideband")}));
  EXPECT_TRUE(model_->state().scanFindings.empty());
}

TEST_F(AppModelScan, AConfiguredCableIsTheOnlyOneHeld) {
  // This node looks like an Openport too, but with a path configured the likeness no longer
  // counts. The scan tries it, and the failed opening of a path that does not exist is the proof.
  const FakeUSBNodes nodes({{"/dev/ttyACM96", 0x0403, 0xCC4C, "Openport 2.0"}});
  writeData("settings.txt", "simulate=no\nopenport=/dev/ttyACM95\nsensor_search=no\n");
  start();
  connect();
  scan({"/dev/ttyACM95", "/dev/ttyACM96"});
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         inUse("/dev/ttyACM95", "Openport"),
                         "/dev/ttyACM96: would not open (cannot open /dev/ttyACM96: No such file or directory)"}));
}

TEST_F(AppModelScan, AWidebandPortWithoutASessionIsScannedLikeAnyOther) {
  // There is no connect() here: the setting alone does not hold the port, a session using it does.
  writeData("settings.txt", "wideband_port=/nonexistent/ttyUSB9\n");
  start();
  scan({"/nonexistent/ttyUSB9"});
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "/nonexistent/ttyUSB9: would not open (cannot open /nonexistent/ttyUSB9: No such file or "
                         "directory)"}));
}

TEST_F(AppModelScan, ASecondPressWhileScanningChangesNothing) {
  PtyMeter silent;
  start();
  // The meter never streams, so the port yields one "silent" line per speed. The wait for the
  // first line places the second press between the 19200 and the 9600 try.
  model_->scanPorts = [path = silent.path()] { return std::vector<std::string>{path}; };
  model_->startWidebandScan();
  ASSERT_TRUE(pumpUntil([&] { return !lines().empty(); }, 30));
  // From here on the port list is empty, so a second scan would replace the lines with "no serial
  // ports on this computer" and the last expectation would fail.
  model_->scanPorts = [] { return std::vector<std::string>{}; };
  model_->startWidebandScan();
  EXPECT_EQ(lines().size(), 1u) << "the running scan's lines stay";
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().scanBusy; }, 30));
  EXPECT_EQ(lines(), (std::vector<std::string>{silent.path() + " @ 19200: silent", silent.path() + " @ 9600: silent"}));
}

/// A real session over the fake Openport, with an oil gauge on a port of its own.
class AppModelScanBesideACable : public AppModelScan {
 protected:
  AppModelScanBesideACable() { fake.setECU(simulatedECU(sim)); }

  // The order of these members matters: they are built as declared, and the simulator takes its
  // time from the clock.
  ManualClock clock;
  std::shared_ptr<SimOpenPort> sim = std::make_shared<SimOpenPort>(std::make_shared<SimEngine>(clock.clock()));
  FakeOpenport fake;
  PtyMeter oilGauge;
};

TEST_F(AppModelScanBesideACable, APortThisProgramHoldsIsNeverOpened) {
  writeData("settings.txt",
            "openport=" + fake.path() + "\nsensor_search=no\naux_port=" + oilGauge.path() + "\n");
  start();
  connect();
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30))
      << model_->state().status.message;
  scan({fake.path(), oilGauge.path()});
  // The cable is skipped with a reason. The gauge's port is tried, and the refusal comes from the
  // system, whose text for a port already held is "Device or resource busy".
  EXPECT_EQ(lines(), (std::vector<std::string>{inUse(fake.path(), "Openport"),
                                               oilGauge.path() + ": would not open (cannot open " + oilGauge.path() +
                                                   ": Device or resource busy)"}));
}

}  // namespace
}  // namespace vantrel::test

// A real session's meters on pseudo-terminals: their readings in the samples, and the sensor
// search that finds a wideband or an oil gauge on another port and takes it over.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/CableSession.h"
#include "link/SerialPort.h"
#include "meters/WidebandDevice.h"
#include "support/FakeUSBNodes.h"
#include "support/OpenWatch.h"
#include "support/ProcessThreads.h"
#include "support/PtyMeter.h"
#include "support/PtyPair.h"
#include "support/SearchPorts.h"
#include "support/WidebandFrames.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using Phase = LoggerEngine::Phase;
using Found = std::vector<std::pair<std::string, std::string>>;

/// Oil pressure 50 psi (341 of 0-1023 over 0-150 psi) and oil temperature 120 + 160 x 682/1023 F.
const Bytes oilPacket = mtsPacket(mtsAux(341) + mtsAux(682));
constexpr double oilPsi = 50;
constexpr double oilTemp = 120 + 320.0 / 3;

class MeterSession : public test::CableSession {
 protected:
  MeterSession() {
    config.sensorSearch = true;
    // The reports outlive this fixture's members: the base fixture stops the engine after they are gone.
    onPortFound = [reports = reports_](const SettingKey& key, const std::string& path) {
      std::lock_guard guard(reports->lock);
      reports->found.emplace_back(key.name(), path);
    };
  }

  Found found() const {
    std::lock_guard guard(reports_->lock);
    return reports_->found;
  }

  /// The reports once the first has come: the search traces a find before it reports it.
  Found foundOnce() const {
    test::eventually([&] { return !found().empty(); }, 5);
    return found();
  }

  /// Waits for the diary to hold `line`.
  bool traced(const std::string& line, double timeout = 15) const {
    return test::eventually(
        [&] {
          const std::vector<std::string> lines = diary();
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        timeout);
  }

  std::optional<Sample> sampleWith(const std::string& key, double timeout = 15) {
    return watch.sampleWhere([&](const Sample& sample) { return sample.values.contains(key); }, timeout);
  }

  /// No port of `paths` is held: each opens again.
  static void expectFree(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) EXPECT_NO_THROW(SerialPort(path, 19200)) << path;
  }

  const test::FakeUSBNodes noUSB{{}};  // no modem on this machine can be the cable

 private:
  struct Reports {
    std::mutex lock;
    Found found;
  };
  const std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
};

TEST_F(MeterSession, AnLM1WidebandGivesTheSamplesTheirAFR) {
  config.sensorSearch = false;
  test::PtyMeter lm1("pty lm1");
  lm1.stream(lm1Packet(0, 300), 0.08);  // lambda (300 + 500) / 1000
  config.widebandPort = lm1.path();
  start();
  const std::optional<Sample> sample = sampleWith("afr");
  ASSERT_TRUE(sample);
  EXPECT_DOUBLE_EQ(sample->values.at("afr"), 14.7 * 0.8);
  EXPECT_DOUBLE_EQ(sample->values.at("lambda"), 0.8);
}

TEST_F(MeterSession, AnOilGaugeOnItsOwnPortGivesOilPressureAndTemperature) {
  config.sensorSearch = false;
  test::PtyMeter gauge("pty gauge");
  gauge.stream(oilPacket, 0.08);
  config.auxPort = gauge.path();
  start();
  const std::optional<Sample> sample = sampleWith("oil_psi");
  ASSERT_TRUE(sample);
  EXPECT_DOUBLE_EQ(sample->values.at("oil_psi"), oilPsi);
  EXPECT_DOUBLE_EQ(sample->values.at("oil_temp"), oilTemp);
}

TEST_F(MeterSession, TheSearchFindsTheWidebandOnAnotherPortAndTakesItOver) {
  config.noAuxGauge = true;
  test::PtyMeter configured("pty silent");  // says nothing
  test::PtyPair other;
  test::PtyMeter lm1("pty lm1");
  lm1.stream(simLM1Packet(147, 14.7), 0.08);
  config.widebandPort = configured.path();
  const test::SearchPorts ports({fake.path(), configured.path(), other.path(), lm1.path()});
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  test::OpenWatch opens({fake.path(), configured.path()});

  ASSERT_TRUE(traced("sensor search: the Innovate wideband is on " + lm1.path() + "; saved as wideband_port"));
  EXPECT_EQ(foundOnce(), (Found{{"wideband_port", lm1.path()}}));
  const auto* device = dynamic_cast<const WidebandDevice*>(engine->wideband().get());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->port(), lm1.path());
  const std::optional<Sample> sample = sampleWith("afr");
  ASSERT_TRUE(sample);
  EXPECT_DOUBLE_EQ(sample->values.at("afr"), 14.7);

  EXPECT_EQ(opens.opens(fake.path()), 0);        // the cable's port is never probed
  EXPECT_EQ(opens.opens(configured.path()), 0);  // nor the configured one
  expectFree({configured.path()});               // the silent meter was let go of
  // With its wideband decoding and no oil gauge wanted, the search has nothing left to do.
  EXPECT_TRUE(test::waitUntilNoThreadNamed("sensor search", 10));
}

TEST_F(MeterSession, TheSearchFindsTheOilGaugeAndItsReadingsFollow) {
  test::PtyPair silent;
  test::PtyMeter gauge("pty gauge");
  gauge.stream(oilPacket, 0.08);
  const test::SearchPorts ports({silent.path(), gauge.path()});
  start();
  ASSERT_TRUE(traced("sensor search: the oil gauge is on " + gauge.path() + "; saved as aux_port"));
  EXPECT_EQ(foundOnce(), (Found{{"aux_port", gauge.path()}}));
  const std::optional<Sample> sample = sampleWith("oil_psi");
  ASSERT_TRUE(sample);
  EXPECT_DOUBLE_EQ(sample->values.at("oil_psi"), oilPsi);
}

TEST_F(MeterSession, WithEveryMeterHeardTheSearchEndsWithoutOpeningAPort) {
  test::PtyMeter lm1("pty lm1");
  lm1.stream(simLM1Packet(147, 14.7), 0.08);
  test::PtyMeter gauge("pty gauge");
  gauge.stream(oilPacket, 0.08);
  test::PtyPair spare;
  config.widebandPort = lm1.path();
  config.auxPort = gauge.path();
  const test::SearchPorts ports({spare.path()});
  test::OpenWatch opens({spare.path()});
  start();
  ASSERT_TRUE(test::eventually([] {
    const std::vector<std::string> threads = test::threadNames();
    return std::find(threads.begin(), threads.end(), "sensor search") != threads.end();
  }));
  EXPECT_TRUE(test::waitUntilNoThreadNamed("sensor search", 10));
  EXPECT_EQ(opens.opens(spare.path()), 0);
  EXPECT_TRUE(found().empty());
}

TEST_F(MeterSession, StoppingMidScanLeavesNoPortOpen) {
  test::PtyPair first, second, third;
  const std::vector<std::string> paths = {first.path(), second.path(), third.path()};
  const test::SearchPorts ports(paths);
  test::OpenWatch opens(paths);
  start();
  ASSERT_TRUE(test::eventually([&] { return opens.opens(first.path()) > 0; }, 10));
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  EXPECT_TRUE(test::waitUntilNoThreadNamed("sensor search", 1));
  expectFree(paths);
  EXPECT_TRUE(found().empty());
}

}  // namespace
}  // namespace vantrel

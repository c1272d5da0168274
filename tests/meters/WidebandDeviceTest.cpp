// A wideband device over a real serial port on a pseudo-terminal meter: decoding, freshness,
// silence reports, requests to polled meters, the MTS words and how it stops.
#include "meters/WidebandDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "link/SerialPort.h"
#include "sim/SimEngine.h"
#include "sim/SimLM1.h"
#include "meters/AEMWideband.h"
#include "meters/EcotronsWideband.h"
#include "meters/FourteenPoint7Wideband.h"
#include "meters/InnovateWideband.h"
#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/PtyMeter.h"
#include "support/WidebandFrames.h"
#include "support/Eventually.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using test::eventually;

/// What the probe saw; outlives the device, so a test can watch a dropped one.
struct ProbeCounts {
  std::atomic<int> ticks{0};
  std::atomic<int> silences{0};
};

/// A real AEM decoder that also counts the device's ticks (each asks it for a request once) and
/// the silences it is told of, so a test knows when the tick has seen a clock it set.
class ProbedAEM final : public AEMWideband {
 public:
  ProbedAEM(std::string port, UptimeClock clock, std::shared_ptr<ProbeCounts> counts)
      : AEMWideband(std::move(port), std::move(clock)), counts_(std::move(counts)) {}

  std::optional<std::vector<std::uint8_t>> pollRequest(double now) override {
    ++counts_->ticks;
    return AEMWideband::pollRequest(now);
  }

 protected:
  void onSilence() override {
    ++counts_->silences;
    AEMWideband::onSilence();
  }

 private:
  std::shared_ptr<ProbeCounts> counts_;
};

std::unique_ptr<WidebandDevice> deviceOn(const test::PtyMeter& meter, const WidebandKind& kind,
                                         UptimeClock clock = uptime) {
  return std::make_unique<WidebandDevice>(std::make_unique<SerialPort>(meter.path(), kind.baud),
                                          Wideband::make(kind, meter.path(), clock));
}

/// An AEM device on `meter` with a probed decoder, both on `clock`.
std::unique_ptr<WidebandDevice> probedDeviceOn(const test::PtyMeter& meter, const UptimeClock& clock,
                                               const std::shared_ptr<ProbeCounts>& counts) {
  return std::make_unique<WidebandDevice>(std::make_unique<SerialPort>(meter.path(), 9600),
                                          std::make_unique<ProbedAEM>(meter.path(), clock, counts));
}

/// Waits for `count` more ticks, so everything a tick does at the current clock has been done.
void waitTicks(const ProbeCounts& counts, int count = 3) {
  const int target = counts.ticks + count;
  ASSERT_TRUE(eventually([&] { return counts.ticks >= target; }));
}

bool opensAgain(const std::string& path) {
  try {
    SerialPort port(path, 9600);
    return true;
  } catch (const LinkError&) {
    return false;
  }
}

TEST(WidebandDevice, SilenceIsReportedOneSecondAfterTheLastByteThenOnceASecond) {
  test::PtyMeter meter;
  test::ManualClock clock(1000.0);
  const auto counts = std::make_shared<ProbeCounts>();
  const auto device = probedDeviceOn(meter, clock.clock(), counts);
  const std::string silent = "no data from the AEM on " + meter.path();

  const auto silencesAt = [&](double time) {
    clock.set(time);
    waitTicks(*counts);
    return counts->silences.load();
  };
  EXPECT_EQ(silencesAt(1000.999), 0);
  EXPECT_EQ(device->reading().status, "waiting for the meter");
  EXPECT_EQ(silencesAt(1001.0), 1);
  EXPECT_EQ(device->reading().status, silent);
  EXPECT_FALSE(device->reading().valid);
  EXPECT_EQ(silencesAt(1001.999), 1);
  EXPECT_EQ(silencesAt(1002.0), 2);
  EXPECT_EQ(silencesAt(1004.5), 3);  // a late tick reports once, not once per second missed
  EXPECT_EQ(silencesAt(1005.4), 3);
  EXPECT_EQ(silencesAt(1005.5), 4);

  // Bytes restart the count: the next silence comes a second after them. The line after a
  // silence may be a fragment and is dropped, so the reading shows when the bytes have been fed.
  EXPECT_EQ(silencesAt(1010.0), 5);
  meter.send(ascii("fragment\r\n14.7\r\n"));
  ASSERT_TRUE(eventually([&] { return device->frames() == 1; }));
  EXPECT_EQ(silencesAt(1010.999), 5);
  EXPECT_EQ(device->reading().status, "ok");
  EXPECT_EQ(silencesAt(1011.0), 6);
  EXPECT_EQ(device->reading().status, "no data from the AEM (AFR) on " + meter.path());
}

TEST(WidebandDevice, BytesThatNeverFormAFrameBringNoSilenceAndNoReading) {
  test::PtyMeter meter;
  meter.stream(ascii("\x01\x22\x33\x44\x55\x66\x77\x7F"), 0.02);
  const auto device = deviceOn(meter, WidebandKind::innovate);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const AFRReading reading = device->reading();
  EXPECT_EQ(reading.status, "waiting for the meter");
  EXPECT_FALSE(reading.valid);
  EXPECT_EQ(reading.afr, std::nullopt);
  EXPECT_EQ(device->frames(), 0);
}

TEST(WidebandDevice, AReadingIsValidForHalfASecondAfterTheLastGoodFrame) {
  test::PtyMeter meter;
  test::ManualClock clock(500.0);
  const auto device = deviceOn(meter, WidebandKind::innovate, clock.clock());
  EXPECT_EQ(device->reading(), (AFRReading{std::nullopt, std::nullopt, false, "waiting for the meter", "Innovate"}));

  meter.send(lm1Packet(0, 500));  // lambda 1.000
  ASSERT_TRUE(eventually([&] { return device->frames() == 1; }));
  const AFRReading fresh{14.7, 1.0, true, "ok", "LM-1"};
  EXPECT_EQ(device->reading(), fresh);
  clock.set(500.499);
  EXPECT_EQ(device->reading(), fresh);
  clock.set(500.5);
  EXPECT_EQ(device->reading(), (AFRReading{14.7, 1.0, false, "ok", "LM-1"}));
}

TEST(WidebandDevice, MTSWordsGoStaleAfterHalfASecondAndComeOnlyFromInnovate) {
  test::PtyMeter meter;
  test::ManualClock clock(200.0);
  const auto device = deviceOn(meter, WidebandKind::innovate, clock.clock());
  EXPECT_EQ(device->mtsWords(), std::nullopt);

  // A chain of the oil gauge alone: no wideband, and still its words.
  meter.send(mtsPacket(mtsAux(100) + mtsAux(1023)));
  ASSERT_TRUE(eventually([&] { return device->frames() == 1; }));
  const std::vector<int> words = {100, 1023};
  EXPECT_EQ(device->mtsWords(), words);
  clock.set(200.499);
  EXPECT_EQ(device->mtsWords(), words);
  clock.set(200.5);
  EXPECT_EQ(device->mtsWords(), std::nullopt);
  device->stop();

  test::PtyMeter aem;
  const auto other = deviceOn(aem, WidebandKind::aem, clock.clock());
  aem.send(ascii("frag\r\n14.7\r\n") + mtsPacket(mtsAux(100)));
  ASSERT_TRUE(eventually([&] { return other->frames() == 1; }));
  EXPECT_EQ(other->mtsWords(), std::nullopt);
}

struct PolledCase {
  WidebandKind kind;
  std::vector<std::pair<Bytes, Bytes>> answers;
  Bytes firstRequest;
  std::string name;
};

TEST(WidebandDevice, PolledMetersAreAskedFromTheFirstTickAndRead) {
  const std::vector<PolledCase> cases = {
      {WidebandKind::ecotrons,
       {{Bytes(EcotronsWideband::request.begin(), EcotronsWideband::request.end()), ecotronsLambda(1000)}},
       Bytes(EcotronsWideband::request.begin(), EcotronsWideband::request.end()),
       "Ecotrons"},
      {WidebandKind::fourteenPoint7,
       {{{'1'}, slcIdentity(6)}, {{'7'}, slcData(0.0f)}},
       {'1'},
       "SLC PP2"},
  };
  for (const PolledCase& polled : cases) {
    SCOPED_TRACE(std::string(polled.kind.key));
    test::PtyMeter meter;
    for (const auto& [request, reply] : polled.answers) meter.answer(request, reply);
    const double start = uptime();
    const auto device = deviceOn(meter, polled.kind);
    ASSERT_TRUE(meter.received().waitForSize(polled.firstRequest.size()));
    // Asked at the first tick, 0.01 s in; the bound leaves room for a loaded machine.
    EXPECT_LT(uptime() - start, 0.25);
    EXPECT_EQ(meter.received().text().substr(0, polled.firstRequest.size()),
              std::string(polled.firstRequest.begin(), polled.firstRequest.end()));
    ASSERT_TRUE(eventually([&] { return device->reading().valid; })) << device->reading().status;
    EXPECT_EQ(device->reading().status.substr(0, 2), "ok");
    EXPECT_EQ(device->reading().name, polled.name);
  }
}

TEST(WidebandDevice, AFailedRequestIsReported) {
  test::PtyMeter meter;
  auto port = std::make_unique<SerialPort>(meter.path(), 115200);
  meter.unplug();
  ASSERT_TRUE(eventually([&] {
    try {
      port->write(std::vector<std::uint8_t>{0});
      return false;
    } catch (const LinkError&) {
      return true;
    }
  }));
  WidebandDevice device(std::move(port), Wideband::make(WidebandKind::ecotrons, meter.path()));
  ASSERT_TRUE(eventually([&] { return device.reading().status == "could not ask the Ecotrons: serial port is closed"; }))
      << device.reading().status;
  EXPECT_FALSE(device.reading().valid);
}

TEST(WidebandDevice, StopEndsDecodingTicksAndThePortAndKeepsTheLastState) {
  test::PtyMeter meter;
  meter.stream(lm1Packet(0, 500), 0.01);
  const auto counts = std::make_shared<ProbeCounts>();
  // An Innovate stream through the probed AEM decoder would decode nothing: use a plain device
  // for the bytes and the probe for the ticks, each on a meter of its own.
  const auto device = deviceOn(meter, WidebandKind::innovate);
  test::PtyMeter quiet;
  const auto probed = probedDeviceOn(quiet, uptime, counts);
  ASSERT_TRUE(eventually([&] { return device->reading().valid && counts->ticks > 0; }));

  device->stop();
  probed->stop();
  const std::int64_t frames = device->frames();
  const int ticks = counts->ticks;
  EXPECT_TRUE(opensAgain(meter.path()));
  EXPECT_TRUE(opensAgain(quiet.path()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(device->frames(), frames);
  EXPECT_EQ(counts->ticks, ticks);
  ASSERT_TRUE(eventually([&] { return !device->reading().valid; }, 1.0));
  EXPECT_EQ(device->reading().status, "ok");
  EXPECT_EQ(device->reading().name, "LM-1");
  device->stop();  // twice does nothing
}

TEST(WidebandDevice, ADroppedDeviceReleasesItsPortAndEndsItsQueue) {
  test::PtyMeter meter;
  const auto counts = std::make_shared<ProbeCounts>();
  auto device = probedDeviceOn(meter, uptime, counts);
  const std::string queueName = kernelThreadName("wideband aem");
  ASSERT_TRUE(eventually([&] { return counts->ticks > 0; }));
  const std::vector<std::string> names = test::threadNames();
  EXPECT_NE(std::find(names.begin(), names.end(), queueName), names.end());
  EXPECT_FALSE(opensAgain(meter.path()));

  device.reset();  // no stop()
  EXPECT_TRUE(opensAgain(meter.path()));
  EXPECT_TRUE(test::waitUntilNoThreadNamed(queueName));
  const int ticks = counts->ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(counts->ticks, ticks);
}

TEST(WidebandDevice, ReadsTheSimulatedLM1AndStopsCleanly) {
  // The car held at the start of its cycle, so the air/fuel ratio is known.
  test::ManualClock carClock;
  const auto engine = std::make_shared<SimEngine>(carClock.clock());
  const double afr = 14.7;  // idle
  const double start = uptime();
  WidebandDevice device(std::make_unique<SimLM1>(engine), Wideband::make(WidebandKind::innovate, "sim"));

  ASSERT_TRUE(eventually([&] { return device.reading().valid; }));
  EXPECT_LT(uptime() - start, 0.3);
  const AFRReading reading = device.reading();
  EXPECT_EQ(reading.name, "LM-1");
  EXPECT_EQ(reading.status, "ok");
  ASSERT_TRUE(reading.afr);
  EXPECT_NEAR(*reading.afr, afr, 0.0147 / 2 + 1e-9);  // lambda comes in thousandths
  EXPECT_EQ(device.port(), "sim");

  device.stop();
  const std::int64_t frames = device.frames();
  // Packets come every 0.082 s: two intervals with none prove the link stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(device.frames(), frames);
  const double stopped = uptime();
  ASSERT_TRUE(eventually([&] { return !device.reading().valid; }, 1.0));
  EXPECT_LT(uptime() - stopped, 0.5);
  EXPECT_EQ(device.reading().name, "LM-1");
}

TEST(WidebandDevice, DescribesItsDecoder) {
  test::PtyMeter meter;
  const auto device = deviceOn(meter, WidebandKind::plx);
  EXPECT_EQ(device->description(), "PLX wideband on " + meter.path() +
                                       " @ 19200 8N1 (SM-AFR (all generations), DM-6 / DM-100 (iMFD))");
  EXPECT_EQ(device->port(), meter.path());
  EXPECT_EQ(device->kind(), WidebandKind::plx);
}

}  // namespace
}  // namespace vantrel

// The Bluetooth central's own work per radio event: Qt's report turned into the central's event and
// handed to the meter driver's queue. The target is under 20 µs an event, so 1,000 advertisements a
// second cost under 2 % of a core.
#include <benchmark/benchmark.h>

#include <QBluetoothAddress>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "bluetooth/BluetoothMapping.h"
#include "bluetooth/QtBluetoothCentral.h"
#include "gps/DragyGPS.h"
#include "support/FakeCentral.h"

namespace vantrel {
namespace {

/// A meter driver whose radio events the benchmark sends itself, through the driver's own intake.
struct DriverUnderTest {
  bench::BenchFolder folder;
  BluetoothCentral::Delegate* intake = nullptr;
  DragyGPS gps{[this](BluetoothCentral::Delegate& delegate) {
                 intake = &delegate;
                 return std::make_unique<test::FakeCentral>(delegate);
               },
               std::nullopt,
               25,
               -85,
               [](const std::string&) {},
               DragyGPS::Surroundings{.log = folder.path() / "gps.log"}};
};

void advertisementToTheDriver(benchmark::State& state) {
  DriverUnderTest driver;
  QBluetoothDeviceInfo device(QBluetoothAddress(QStringLiteral("AA:BB:CC:DD:EE:01")), QStringLiteral("Phone 12"), 0);
  device.setRssi(-64);
  device.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  int handed = 0;
  for (auto _ : state) {
    driver.intake->discovered(BluetoothMapping::advertisement(device));
    // Let the driver's queue keep up, as it does at a real radio's pace.
    if (++handed % 1024 == 0) driver.gps.sync();
  }
  driver.gps.sync();
}
BENCHMARK(advertisementToTheDriver);

void notificationToTheDriver(benchmark::State& state) {
  DriverUnderTest driver;
  const QBluetoothUuid stream(QStringLiteral("0000fd02-0000-1000-8000-00805f9b34fb"));
  const QByteArray value(20, '\x5A');
  int handed = 0;
  for (auto _ : state) {
    const BluetoothCharacteristic c{BluetoothMapping::uuidText(stream), 0x10, true};
    driver.intake->valueUpdated("AA:BB:CC:DD:EE:01", c, BluetoothMapping::bytes(value), ValueKind::notification,
                                std::nullopt);
    if (++handed % 1024 == 0) driver.gps.sync();
  }
  driver.gps.sync();
}
BENCHMARK(notificationToTheDriver);

/// GPS on and off over the real central, on a machine without an adapter: the time the calling
/// (main) thread spends per cycle.
void gpsOnAndOff(benchmark::State& state) {
  bench::ensureApplication();
  bench::BenchFolder folder;
  for (auto _ : state) {
    DragyGPS gps(QtBluetoothCentral::make, std::nullopt, 25, -85, [](const std::string&) {},
                 DragyGPS::Surroundings{.log = folder.path() / "gps.log"});
    gps.stop();
  }
}
BENCHMARK(gpsOnAndOff)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

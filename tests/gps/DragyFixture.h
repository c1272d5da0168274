#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gps/DragyGPS.h"
#include "platform/DataFolder.h"
#include "support/FakeCentral.h"
#include "support/ManualClock.h"
#include "support/ManualDelays.h"
#include "support/TempFolder.h"
#include "support/TextLines.h"

namespace vantrel::dragy {

inline const std::string meterID = "AA:BB:CC:DD:EE:01";
inline const std::string otherID = "AA:BB:CC:DD:EE:02";
inline const std::string rate25Hz = "B562068A0A00000300000100213028001753";
inline const std::string rate10Hz = "B562068A0A000003000001002130640053CB";
inline const std::string hotStart = "B56206040400000002001068";
constexpr std::size_t stampLength = 25;  // "yyyy-MM-dd HH:mm:ss.SSS" and two blanks

/// A driver on a scripted central, a settable clock and a data folder of its own.
class DragyGPSTest : public ::testing::Test {
 protected:
  DragyGPSTest() { createDataFolder(); }
  ~DragyGPSTest() override { gps.reset(); }

  void make(std::optional<std::string> known = std::nullopt, int hz = 25, std::optional<int> minRSSI = -85) {
    gps = std::make_unique<DragyGPS>(
        [this](BluetoothCentral::Delegate& delegate) {
          auto fake = std::make_unique<test::FakeCentral>(delegate);
          central = fake.get();
          return fake;
        },
        std::move(known), hz, minRSSI, [this](const std::string& id) { remembered.push_back(id); },
        DragyGPS::Surroundings{clock.clock(), delays.hook(), {}});
  }

  /// Waits until the driver has handled every event, and those its handling set off.
  void settle() { central->settle(*gps); }

  void advance(double seconds) {
    delays.advance(seconds, [this] { settle(); });
  }

  void powerOn(test::FakeCentral::Meter meter = {}) {
    central->addMeter(std::move(meter));
    central->setState(BluetoothState::poweredOn);
    settle();
  }

  /// A meter that never confirms the stream subscription: its handshake waits 2 s.
  static test::FakeCentral::Meter unconfirmed() {
    test::FakeCentral::Meter meter;
    meter.confirmsSubscription = false;
    return meter;
  }

  /// Bluetooth on, the meter heard at good strength, linked and answered.
  void linkUp(test::FakeCentral::Meter meter = {}) {
    const std::string id = meter.id;
    powerOn(std::move(meter));
    central->advertise(id, -60);
    settle();
  }

  void stream(const UBX::Bytes& bytes) {
    central->sendValue(meterID, "FD02", bytes);
    settle();
  }

  /// The lines of "gps.log" without their time stamps.
  std::vector<std::string> log() const {
    std::vector<std::string> messages;
    for (const auto& line : test::lines(readLog())) messages.push_back(line.substr(stampLength));
    return messages;
  }

  std::string readLog() const { return files.read(dataFolder() / "gps.log"); }

  bool logged(const std::string& message) const {
    const auto lines = log();
    return std::ranges::find(lines, message) != lines.end();
  }

  std::size_t countLogged(std::string_view prefix) const {
    const auto lines = log();
    return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const auto& l) { return l.starts_with(prefix); }));
  }

  test::ScopedHome home;
  test::TempFolder files;
  test::ManualClock clock;
  test::ManualDelays delays{clock};
  test::FakeCentral* central = nullptr;
  std::vector<std::string> remembered;
  std::unique_ptr<DragyGPS> gps;
};

}  // namespace vantrel::dragy

/*
 * Runs the real Bluetooth central, and the meter driver on top of it, on a computer without an
 * adapter. The central reports from its own thread to a RecordingDelegate, which keeps the events
 * as text under a lock, while the test thread polls until the expected event or state appears.
 * Where a whole event list is compared, the central is destroyed first, so whatever it sent up to
 * its end is in the list. The driver tests go on to check that switching off leaves no thread or
 * descriptor behind.
 */
#include <gtest/gtest.h>

#include <QBluetoothLocalDevice>

#include <algorithm>
#include <mutex>

#include "bluetooth/QtBluetoothCentral.h"
#include "gps/DragyGPS.h"
#include "platform/DataFolder.h"
#include "support/Eventually.h"
#include "support/ProcessThreads.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

/// The events a central sends, as text, each with the name of the thread it came from.
class RecordingDelegate final : public BluetoothCentral::Delegate {
 public:
  // Returns a copy made under the lock, because the central's thread may append while the test is
  // reading.
  std::vector<std::string> events() const {
    std::lock_guard guard(lock_);
    return events_;
  }
  std::vector<std::string> threads() const {
    std::lock_guard guard(lock_);
    return threads_;
  }
  // The error of the latest event that carried one; later events without an error leave it in
  // place.
  std::optional<BluetoothError> lastError() const {
    std::lock_guard guard(lock_);
    return error_;
  }

  // The state goes in as its enum number, so "state 2" in the tests below is
  // BluetoothState::unsupported.
  void stateChanged(BluetoothState state) override { record("state " + std::to_string(static_cast<int>(state))); }
  void discovered(const BluetoothAdvertisement& advertisement) override {
    record("heard " + advertisement.peripheral.id);
  }
  void connected(const std::string& id) override { record("connected " + id); }
  void connectFailed(const std::string& id, const std::optional<BluetoothError>& error) override {
    record("connect failed " + id, error);
  }
  void disconnected(const std::string& id, const std::optional<BluetoothError>& error) override {
    record("disconnected " + id, error);
  }
  void servicesDiscovered(const std::string& id, const std::vector<std::string>&) override {
    record("services " + id);
  }
  void characteristicsDiscovered(const std::string& id, const std::string& service,
                                 const std::vector<BluetoothCharacteristic>&) override {
    record("characteristics " + id + " " + service);
  }
  void notificationStateChanged(const std::string& id, const BluetoothCharacteristic& c,
                                const std::optional<BluetoothError>& error) override {
    record("subscribed " + id + " " + c.id, error);
  }
  void valueWritten(const std::string& id, const BluetoothCharacteristic& c,
                    const std::optional<BluetoothError>& error) override {
    record("written " + id + " " + c.id, error);
  }
  void valueUpdated(const std::string& id, const BluetoothCharacteristic& c, const std::optional<BluetoothCentral::Bytes>&, ValueKind,
                    const std::optional<BluetoothError>& error) override {
    record("value " + id + " " + c.id, error);
  }
  void note(const std::string& text) override { record("note " + text); }

 private:
  // One lock covers the event, its thread name and its error, so entries with the same index
  // belong together, and a test that sees an event also sees its error. The thread name is that of
  // the caller, so this has to run directly inside the callback.
  void record(std::string event, const std::optional<BluetoothError>& error = std::nullopt) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
    threads_.push_back(test::currentThreadName());
    if (error) error_ = error;
  }

  // Mutable so that the const readers can take the lock.
  mutable std::mutex lock_;
  std::vector<std::string> events_;
  std::vector<std::string> threads_;
  std::optional<BluetoothError> error_;
};

/// This machine as CI runs it: no Bluetooth adapter (and often no system bus). A machine with an
/// adapter skips these cases: its radio answers otherwise.
class NoAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip inside SetUp also keeps the test body from running.
    if (!QBluetoothLocalDevice::allDevices().isEmpty()) GTEST_SKIP() << "this computer has a Bluetooth adapter";
  }

  // Waits for an event whose whole text matches, and gives false if it never comes in the time
  // allowed.
  bool hasEvent(const RecordingDelegate& delegate, const std::string& event) {
    return test::eventually([&] {
      // Both iterators must come from the same copy; calling events() once for each would compare
      // iterators of two different vectors.
      const auto events = delegate.events();
      return std::ranges::find(events, event) != events.end();
    });
  }
};

TEST_F(NoAdapterTest, TheRadioReportsItselfUnsupportedFromItsOwnThread) {
  // Declared outside the block so that it outlives the central, which reports to it, and can still
  // be read afterwards.
  RecordingDelegate delegate;
  {
    QtBluetoothCentral central(delegate);
    // An assertion that ends the test here, since front() below needs at least one recorded event.
    ASSERT_TRUE(hasEvent(delegate, "state 2"));
    EXPECT_EQ(central.state(), BluetoothState::unsupported);
    EXPECT_EQ(delegate.threads().front(), "bluetooth");

    // Nothing to scan with: the central says it is not scanning.
    central.scan();
    central.stopScan();
    central.scan();
    EXPECT_TRUE(test::eventually([&] { return !central.isScanning(); }));
    EXPECT_EQ(central.retrieve("AA:BB:CC:DD:EE:01"), std::nullopt);
  }
  // The exact list shows that scanning, stopping and retrieving added no event, not even a second
  // report of the state.
  EXPECT_EQ(delegate.events(), std::vector<std::string>{"state 2"});
}

TEST_F(NoAdapterTest, AConnectWithoutARadioFailsAsAConnectionTimeOut) {
  RecordingDelegate delegate;
  QtBluetoothCentral central(delegate);
  central.connect("AA:BB:CC:DD:EE:01", true);
  EXPECT_EQ(central.peripheralState("AA:BB:CC:DD:EE:01"), PeripheralState::connecting);

  ASSERT_TRUE(hasEvent(delegate, "connect failed AA:BB:CC:DD:EE:01"));
  // Ends the test if there is no error, because the next line dereferences it.
  ASSERT_TRUE(delegate.lastError());
  EXPECT_TRUE(delegate.lastError()->isConnectionTimeout());
  EXPECT_EQ(central.peripheralState("AA:BB:CC:DD:EE:01"), PeripheralState::disconnected);
}

// The cancel may come before or after the radio's thread fails the connect, so the test accepts
// either state straight after it but demands the same events in both orders.
TEST_F(NoAdapterTest, ACancelAfterAFailedConnectAddsNothing) {
  RecordingDelegate delegate;
  {
    QtBluetoothCentral central(delegate);
    central.connect("AA:BB:CC:DD:EE:01", false);
    central.cancelConnection("AA:BB:CC:DD:EE:01");
    // The radio's thread may already have failed the connect; a cancel then finds nothing to end.
    const PeripheralState cancelled = central.peripheralState("AA:BB:CC:DD:EE:01");
    EXPECT_TRUE(cancelled == PeripheralState::disconnecting || cancelled == PeripheralState::disconnected);
    // Waiting for the end state inside the block lets the connect finish before the central is
    // destroyed.
    EXPECT_TRUE(test::eventually(
        [&] { return central.peripheralState("AA:BB:CC:DD:EE:01") == PeripheralState::disconnected; }));
  }
  // One failure and no "disconnected" event, whichever side was first.
  EXPECT_EQ(delegate.events(), (std::vector<std::string>{"state 2", "connect failed AA:BB:CC:DD:EE:01"}));
}

/// The meter driver over the real central, as the GPS switch builds it.
class NoAdapterDriverTest : public NoAdapterTest {
 protected:
  NoAdapterDriverTest() { createDataFolder(); }

  std::unique_ptr<DragyGPS> switchOn() {
    // The driver gets the factory, not a finished central, so it builds the real one itself. The
    // last argument is a callback whose text is ignored here.
    return std::make_unique<DragyGPS>(QtBluetoothCentral::make, std::nullopt, 25, std::nullopt,
                                      [](const std::string&) {});
  }

  // Members are built before the constructor's body runs, so this home is already in place when
  // the body creates the data folder.
  test::ScopedHome home;
};

TEST_F(NoAdapterDriverTest, GpsOnSaysBluetoothIsUnavailableAndOffIsImmediate) {
  auto gps = switchOn();
  EXPECT_TRUE(test::eventually([&] { return gps->status() == "GPS: Bluetooth unavailable"; }));
  gps->stop();
  gps->sync();
  EXPECT_EQ(gps->status(), "GPS: off");
  // The driver is destroyed before the check, so the thread has to end along with it.
  gps.reset();
  EXPECT_TRUE(test::waitUntilNoThreadNamed("bluetooth"));
}

TEST_F(NoAdapterDriverTest, OnAndOffAHundredTimesLeavesNoThreadOrDescriptorBehind) {
  // The first source loads what Qt keeps for the whole process (plugins, the bus connection).
  switchOn()->stop();
  // The first source's thread must be gone before the counts are taken; otherwise it would be part
  // of the baseline and the final comparison would be off by one.
  ASSERT_TRUE(test::waitUntilNoThreadNamed("bluetooth"));
  const std::vector<std::string> threads = test::threadNames();
  const std::size_t descriptors = test::openDescriptorCount();

  // Each round destroys its driver at the closing brace. A single leaked descriptor per round
  // would put the final count a hundred above the baseline.
  for (int i = 0; i < 100; ++i) {
    auto gps = switchOn();
    gps->stop();
  }
  // A joined thread can linger in the kernel's list for a moment.
  EXPECT_TRUE(test::waitUntilNoThreadNamed("bluetooth"));
  EXPECT_TRUE(test::waitUntilNoThreadNamed("dragy"));
  EXPECT_TRUE(test::eventually([&] { return test::threadNames().size() == threads.size(); }))
      << testing::PrintToString(threads) << " then " << testing::PrintToString(test::threadNames());
  // Read once without polling, so it has to come after the waits for the threads.
  EXPECT_EQ(test::openDescriptorCount(), descriptors);
}

}  // namespace
}  // namespace vantrel

#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gps/BluetoothCentral.h"

namespace vantrel {
class DragyGPS;
}

namespace vantrel::test {

/// A scripted Bluetooth LE central: the test sets the radio's state and the meters around it, and
/// the fake answers the driver's requests the way a meter does. It records every request.
///
/// Requests may come from the driver's thread while the test acts on its own: everything is under
/// one lock, and the delegate is called outside it.
class FakeCentral final : public BluetoothCentral {
 public:
  /// A meter in range. Once linked it answers service and characteristic discovery, subscriptions
  /// (when it confirms them), the challenge read and writes with a response.
  struct Meter {
    std::string id = "AA:BB:CC:DD:EE:01";
    std::optional<std::string> name = "DRG70-0001";
    std::vector<BluetoothCharacteristic> characteristics = dragyCharacteristics();
    Bytes challenge = {0x12, 0x34};
    bool connects = true;               ///< a connect succeeds at once; else it waits for `finishConnect`
    bool confirmsSubscription = true;   ///< a subscription is reported on
    bool answersRead = true;            ///< a read of FD03 is answered with `challenge` at once
    std::optional<BluetoothError> refusesWrites;  ///< the error of every write with a response
  };

  /// FD01 to FD05 of the meter's one service "FD00"; FD01, FD03 and FD04 take writes with a response.
  static std::vector<BluetoothCharacteristic> dragyCharacteristics();

  explicit FakeCentral(Delegate& delegate);

  // MARK: the scene, set by the test

  /// The radio's state; reported to the delegate.
  void setState(BluetoothState state);
  /// Puts a meter in range (or replaces the one of its identifier). Meters in range are known by
  /// `retrieve`.
  void addMeter(Meter meter);
  /// An advertisement of the meter `id`, under its name.
  void advertise(const std::string& id, int rssi);
  void advertise(const BluetoothAdvertisement& advertisement);
  /// Completes, or fails, the connect under way to `id`.
  void finishConnect(const std::string& id);
  void failConnect(const std::string& id, std::optional<BluetoothError> error);
  /// The linked meter `id` drops its link.
  void drop(const std::string& id, std::optional<BluetoothError> error = std::nullopt);
  /// A value from meter `id` on `characteristic`, as a notification unless told otherwise.
  void sendValue(const std::string& id, const std::string& characteristic, Bytes value,
                 ValueKind kind = ValueKind::notification);

  /// A line the radio wants in the driver's trace.
  void note(const std::string& text);

  /// Waits until `driver` has handled every event sent so far, and those its handling set off.
  void settle(DragyGPS& driver) const;

  // MARK: what the driver asked

  /// Every request in order: "scan", "stop scan", "connect <id>" (+ " low latency"), "cancel <id>",
  /// "discover services", "discover characteristics <service>", "subscribe <key>", "read <key>",
  /// "write <key> <hex>" (+ " with response").
  std::vector<std::string> calls() const;
  /// The writes only, as in `calls`.
  std::vector<std::string> writes() const;
  /// Events sent to the delegate so far, for waiting until a chain of them has settled. An event is
  /// counted once the delegate has it.
  std::size_t events() const;

  // MARK: the central

  BluetoothState state() const override;
  void scan() override;
  void stopScan() override;
  bool isScanning() const override;
  std::optional<BluetoothPeripheral> retrieve(const std::string& id) const override;
  PeripheralState peripheralState(const std::string& id) const override;
  void connect(const std::string& id, bool lowLatency) override;
  void cancelConnection(const std::string& id) override;
  void discoverServices(const std::string& id) override;
  void discoverCharacteristics(const std::string& id, const std::string& service) override;
  void subscribe(const std::string& id, const std::string& characteristic) override;
  void read(const std::string& id, const std::string& characteristic) override;
  void write(const std::string& id, const std::string& characteristic, const Bytes& value,
             bool withResponse) override;

 private:
  void record(std::string call);
  void counted();
  std::optional<Meter> meter(const std::string& id) const;
  BluetoothCharacteristic characteristic(const std::string& id, const std::string& key) const;

  Delegate& delegate_;
  mutable std::mutex lock_;
  BluetoothState state_ = BluetoothState::unknown;
  bool scanning_ = false;
  std::map<std::string, Meter> meters_;
  std::map<std::string, PeripheralState> links_;
  std::map<std::string, std::vector<std::string>> notifying_;
  std::vector<std::string> calls_;
  std::size_t events_ = 0;
};

}  // namespace vantrel::test

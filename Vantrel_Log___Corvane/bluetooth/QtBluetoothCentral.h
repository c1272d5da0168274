#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QThread>

#include "bluetooth/BluetoothRadio.h"
#include "gps/BluetoothCentral.h"

namespace vantrel {

/// The Bluetooth LE central of this computer, on Qt Bluetooth over BlueZ. Peripherals are known by
/// their Bluetooth addresses ("AA:BB:CC:DD:EE:FF").
///
/// Its Qt objects live on a thread of its own, "bluetooth", with its own event loop: every call is
/// queued there and returns at once, and every event reaches the delegate from there. What the
/// driver asks without waiting (state, scanning, a peripheral's link, a peripheral's name) is
/// answered from what the central last asked for or heard. Nothing of it runs on the caller's
/// thread, so the application's main thread never waits on the radio; only the end of the central
/// waits for its thread to let go of the radio.
class QtBluetoothCentral final : public BluetoothCentral {
 public:
  /// Starts the thread; the radio's state follows as the first event.
  explicit QtBluetoothCentral(Delegate& delegate);
  /// Ends every link and the scan, then the thread. No event reaches the delegate afterwards.
  ~QtBluetoothCentral() override;
  QtBluetoothCentral(const QtBluetoothCentral&) = delete;
  QtBluetoothCentral& operator=(const QtBluetoothCentral&) = delete;

  /// The central for a driver: what the application hands the GPS switch.
  static std::unique_ptr<BluetoothCentral> make(Delegate& delegate);

  BluetoothState state() const override;
  void scan() override;
  void stopScan() override;
  bool isScanning() const override;
  /// A peripheral heard since the central started.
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
  /// Queues `work` on the radio's thread.
  template <class Work>
  void onRadio(Work work);
  /// A new request number for a scan or a link (under the mirror's lock).
  int nextRequest();

  BluetoothRadio::Mirror mirror_;
  QThread thread_;
  BluetoothRadio* radio_;
};

}  // namespace vantrel

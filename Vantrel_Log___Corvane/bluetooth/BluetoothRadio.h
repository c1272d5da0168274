#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QTimer>

#include "gps/BluetoothCentral.h"

namespace vantrel {

/// The Qt Bluetooth objects of one central, and what they report turned into the central's events.
/// It lives on the central's own thread: every member is called there, and every delegate call
/// comes from there.
///
/// What the driver may ask at any moment without waiting (the radio's state, whether it scans, a
/// peripheral's link, the names heard) is kept in a `Mirror` that the central's calls update at
/// once and the radio updates as the system answers.
class BluetoothRadio final : public QObject {
 public:
  using Bytes = BluetoothCentral::Bytes;

  /// What the central answers without asking the radio's thread. Every request the central queues
  /// carries a number; the radio writes its own findings only while no newer request of the same
  /// kind waits, so a late answer never overwrites what the driver just asked for.
  struct Mirror {
    struct Link {
      PeripheralState state = PeripheralState::disconnected;
      int request = 0;
    };

    mutable std::mutex lock;
    BluetoothState state = BluetoothState::unknown;
    bool scanning = false;
    int scanRequest = 0;
    int requests = 0;  ///< the last number handed out, for scans and links alike
    std::map<std::string, Link> links;
    std::map<std::string, std::optional<std::string>> names;  ///< peripherals heard, by identifier
  };

  /// `delegate` and `mirror` outlive the radio. Nothing happens before `start`.
  BluetoothRadio(BluetoothCentral::Delegate& delegate, Mirror& mirror);
  /// Ends every link and the scan without telling the delegate.
  ~BluetoothRadio() override;

  /// Looks at the local adapter and reports the radio's state.
  void start();

  void scan(int request);
  void stopScan(int request);
  void connect(const std::string& id, bool lowLatency, int request);
  void cancelConnection(const std::string& id, int request);
  void discoverServices(const std::string& id);
  void discoverCharacteristics(const std::string& id, const std::string& service);
  void subscribe(const std::string& id, const std::string& characteristic);
  void read(const std::string& id, const std::string& characteristic);
  void write(const std::string& id, const std::string& characteristic, const Bytes& value, bool withResponse);

  /// A device heard while scanning (a new one or a repeat with a new strength): remembered, and
  /// handed to the delegate as an advertisement while the scan is wanted.
  void heard(const QBluetoothDeviceInfo& device);

 private:
  struct Operation {
    enum class Kind { read, write, subscribe };
    Kind kind;
    std::string key;
    bool withResponse = false;
  };
  struct Characteristic {
    QLowEnergyService* service = nullptr;
    QLowEnergyCharacteristic characteristic;
  };
  struct Link {
    std::string id;
    int request = 0;
    bool lowLatency = false;
    bool up = false;
    bool cancelled = false;
    std::optional<BluetoothError> error;
    QLowEnergyController* controller = nullptr;
    std::map<std::string, QBluetoothUuid> services;
    std::map<std::string, Characteristic> characteristics;
    std::map<std::string, bool> notifying;
    std::vector<QLowEnergyService*> serviceObjects;
    std::vector<QLowEnergyService*> awaitingDetails;
    std::deque<Operation> pending;
    QTimer lowLatencyWait;
  };

  void report(BluetoothState state);
  void startScanning();
  void scanFailed(QBluetoothDeviceDiscoveryAgent::Error error);
  void setScanning(bool scanning);
  /// Why BlueZ cannot be asked about its adapters; none when it answers.
  std::optional<BluetoothState> blueZRefusal() const;

  Link* link(const std::string& id) const;
  void setLinkState(const Link& link, PeripheralState state);
  void wire(Link& link);
  void linkUp(Link& link);
  void linkFailed(Link& link, const QString& description);
  void linkDown(Link& link);
  void endLink(const std::string& id);
  void askForLowLatency(Link& link);
  void servicesFound(Link& link);
  void wire(Link& link, QLowEnergyService* service, const std::string& serviceKey);
  void detailsFound(Link& link, QLowEnergyService* service, const std::string& serviceKey);
  void serviceFailed(Link& link, QLowEnergyService* service, const std::string& serviceKey,
                     QLowEnergyService::ServiceError error);
  void descriptorWritten(Link& link, const QLowEnergyDescriptor& descriptor, const QByteArray& value);
  BluetoothCharacteristic characteristic(const Link& link, const std::string& key) const;
  const Characteristic* found(const std::string& id, const std::string& key) const;
  std::optional<Operation> finish(Link& link, Operation::Kind kind, const std::optional<std::string>& key);

  BluetoothCentral::Delegate& delegate_;
  Mirror& mirror_;
  bool closing_ = false;
  BluetoothState state_ = BluetoothState::unknown;
  bool reported_ = false;
  bool wantScan_ = false;
  int scanRequest_ = 0;
  QBluetoothLocalDevice* adapter_ = nullptr;
  QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
  QTimer* rescan_ = nullptr;
  std::map<std::string, QBluetoothDeviceInfo> devices_;
  std::map<std::string, std::unique_ptr<Link>> links_;
};

}  // namespace vantrel

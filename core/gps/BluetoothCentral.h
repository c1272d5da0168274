#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

/// The radio's own state, with the numbers the GPS trace writes for it.
enum class BluetoothState { unknown = 0, resetting = 1, unsupported = 2, unauthorized = 3, poweredOff = 4, poweredOn = 5 };

/// Where a peripheral's link stands.
enum class PeripheralState { disconnected, connecting, connected, disconnecting };

/// An error the radio reports with an event.
struct BluetoothError {
  /// The code of a link that dropped because the peripheral stopped answering.
  static constexpr int connectionTimeout = 6;
  static constexpr const char* radioDomain = "Bluetooth";

  std::string description;  ///< for a person
  std::string domain = radioDomain;
  int code = 0;

  bool isConnectionTimeout() const { return domain == radioDomain && code == connectionTimeout; }
};

/// A peripheral as the central knows it. The identifier is opaque text that names the same
/// peripheral on every run (on Linux its Bluetooth address, "AA:BB:CC:DD:EE:FF").
struct BluetoothPeripheral {
  std::string id;
  std::optional<std::string> name;
};

/// One advertisement heard while scanning.
struct BluetoothAdvertisement {
  /// The strength the radio gives when it has none.
  static constexpr int noStrength = 127;

  BluetoothPeripheral peripheral;
  std::optional<std::string> localName;  ///< the name inside the advertisement
  int rssi = noStrength;                 ///< signal strength, dBm
};

/// A characteristic of a connected peripheral, known by its identifier text (a 16-bit one as four
/// hexadecimal digits, "FD02").
struct BluetoothCharacteristic {
  /// The property bit of a characteristic that takes writes with a response.
  static constexpr std::uint8_t writeProperty = 0x08;

  std::string id;
  std::uint8_t properties = 0;
  bool notifying = false;

  bool takesWritesWithResponse() const { return (properties & writeProperty) != 0; }
};

/// How a characteristic's value reached us.
enum class ValueKind { read, notification };

/// A Bluetooth LE central: the small part of the platform's radio that the GPS meter driver uses.
/// The application implements it over the system's Bluetooth stack; tests script one.
///
/// Operations may be called from any one thread at a time (the driver calls them from its queue)
/// and return at once; their outcome comes later as an event. Events go to the `Delegate` given at
/// construction, from any thread, one at a time and in order, and never after the central is
/// destroyed.
class BluetoothCentral {
 public:
  using Bytes = std::vector<std::uint8_t>;

  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void stateChanged(BluetoothState state) = 0;
    virtual void discovered(const BluetoothAdvertisement& advertisement) = 0;
    virtual void connected(const std::string& peripheral) = 0;
    virtual void connectFailed(const std::string& peripheral, const std::optional<BluetoothError>& error) = 0;
    virtual void disconnected(const std::string& peripheral, const std::optional<BluetoothError>& error) = 0;
    /// The peripheral's services, by identifier; empty when it has none.
    virtual void servicesDiscovered(const std::string& peripheral, const std::vector<std::string>& services) = 0;
    virtual void characteristicsDiscovered(const std::string& peripheral, const std::string& service,
                                           const std::vector<BluetoothCharacteristic>& characteristics) = 0;
    virtual void notificationStateChanged(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                                          const std::optional<BluetoothError>& error) = 0;
    virtual void valueWritten(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                              const std::optional<BluetoothError>& error) = 0;
    /// A read answer or a notification; the value is none or empty when the radio gave none.
    virtual void valueUpdated(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                              const std::optional<Bytes>& value, ValueKind kind,
                              const std::optional<BluetoothError>& error) = 0;
    /// A line for the driver's trace about what the radio decided on its own (a link setting it
    /// refused, a scan it had to start again).
    virtual void note(const std::string& text) = 0;
  };

  virtual ~BluetoothCentral() = default;

  virtual BluetoothState state() const = 0;

  /// Scans for every peripheral, reporting each advertisement again as it repeats (so every report
  /// carries a fresh strength).
  virtual void scan() = 0;
  virtual void stopScan() = 0;
  virtual bool isScanning() const = 0;

  /// The peripheral of `id` when the system still knows it.
  virtual std::optional<BluetoothPeripheral> retrieve(const std::string& id) const = 0;
  virtual PeripheralState peripheralState(const std::string& id) const = 0;

  /// Connects, asking for the shortest connection interval when `lowLatency` is set.
  virtual void connect(const std::string& id, bool lowLatency) = 0;
  /// Ends the link, or the connect under way.
  virtual void cancelConnection(const std::string& id) = 0;

  virtual void discoverServices(const std::string& id) = 0;
  virtual void discoverCharacteristics(const std::string& id, const std::string& service) = 0;
  virtual void subscribe(const std::string& id, const std::string& characteristic) = 0;
  virtual void read(const std::string& id, const std::string& characteristic) = 0;
  virtual void write(const std::string& id, const std::string& characteristic, const Bytes& value,
                     bool withResponse) = 0;
};

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyConnectionParameters>
#include <QLowEnergyController>
#include <QString>

#include "gps/BluetoothCentral.h"

namespace vantrel {

/// How Qt Bluetooth's words on BlueZ become the central's: states, identifiers, advertisements,
/// properties and errors. Pure functions, so every mapping is tested without a radio.
struct BluetoothMapping {
  /// The error domain of the Qt controller's own errors in the trace.
  static constexpr const char* controllerDomain = "QLowEnergyController";

  /// The connection interval, in milliseconds, asked for a low-latency link.
  static constexpr double lowLatencyMinimum = 7.5;
  static constexpr double lowLatencyMaximum = 15;

  /// A characteristic's or service's identifier: a 16- or 32-bit UUID on the Bluetooth base as its
  /// upper-case hexadecimal number ("FD02"), any other as its full upper-case text.
  static std::string uuidText(const QBluetoothUuid& uuid);

  /// The property bits of a characteristic, as the radio gives them (0x08: write with response).
  static std::uint8_t properties(QLowEnergyCharacteristic::PropertyTypes types);

  /// A peripheral's identifier: its Bluetooth address, "AA:BB:CC:DD:EE:FF".
  static std::string peripheralID(const QBluetoothAddress& address);

  /// The name the system gives a device; none when it has none, or only BlueZ's stand-in for a
  /// nameless device (its address with dashes).
  static std::optional<std::string> deviceName(const QString& name, const QBluetoothAddress& address);

  /// The strength of an advertisement in dBm; Qt's 0 means it has none, which the central calls
  /// `BluetoothAdvertisement::noStrength`.
  static int strength(qint16 rssi);

  /// One advertisement of a device heard while scanning. Qt on BlueZ gives one name for a device (the
  /// system's, which is the advertised local name until the device says otherwise), so the name is
  /// the peripheral's and `localName` stays none.
  static BluetoothAdvertisement advertisement(const QBluetoothDeviceInfo& device);

  /// The radio's state from the local adapter: none found is `unsupported`, powered off `poweredOff`,
  /// any other mode `poweredOn`.
  static BluetoothState adapterState(bool valid, QBluetoothLocalDevice::HostMode mode);

  /// What a scan error says about the radio; none for an error that does not (an input/output
  /// error, which the central retries).
  static std::optional<BluetoothState> scanErrorState(QBluetoothDeviceDiscoveryAgent::Error error);

  /// The radio's state when BlueZ cannot be asked, from the D-Bus error of the question: a refusal
  /// is `unauthorized`, anything else (no BlueZ, no system bus) `unsupported`.
  static BluetoothState busErrorState(const QString& errorName);

  /// A connect that failed before the link came up: the connection time-out, described by Qt.
  static BluetoothError connectError(const QString& description);

  /// An error of a link that was up, in the controller's domain with Qt's number.
  static BluetoothError linkError(QLowEnergyController::Error error, const QString& description);

  /// Whether the link parameters BlueZ settled on are the low-latency ones asked for.
  static bool isLowLatency(const QLowEnergyConnectionParameters& parameters);

  static BluetoothCentral::Bytes bytes(const QByteArray& value);
  static QByteArray byteArray(const BluetoothCentral::Bytes& value);
};

}  // namespace vantrel

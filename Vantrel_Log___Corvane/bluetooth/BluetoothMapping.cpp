/*
 * Translates between Qt Bluetooth's values and the central's own types, keeping no state between
 * calls. Identifiers come out in upper case, so one address or UUID gives one text that can serve
 * as a map key. An advertisement is built from the address, name and strength conversions. The
 * state and error functions sort Qt's and D-Bus's many outcomes into the few the central knows.
 */
#include "bluetooth/BluetoothMapping.h"

#include <QBluetoothAddress>

namespace vantrel {
namespace {

std::string hexNumber(quint32 value, int digits) {
  // The number is padded with zeros to `digits`, so 0x2A with 4 digits gives "002A".
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper().toStdString();
}

}  // namespace

std::string BluetoothMapping::uuidText(const QBluetoothUuid& uuid) {
  bool ok = false;
  // The narrow form is tried first, because a 16-bit UUID also passes as a 32-bit one: 0xFD02
  // would then come out as "0000FD02" instead of "FD02".
  if (const quint16 short16 = uuid.toUInt16(&ok); ok) return hexNumber(short16, 4);
  if (const quint32 short32 = uuid.toUInt32(&ok); ok) return hexNumber(short32, 8);
  return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::uint8_t BluetoothMapping::properties(QLowEnergyCharacteristic::PropertyTypes types) {
  // Qt's flags sit on the bits of the Bluetooth property byte, so read (0x02) with notify (0x10)
  // gives 0x12.
  return static_cast<std::uint8_t>(types.toInt() & 0xFF);
}

std::string BluetoothMapping::peripheralID(const QBluetoothAddress& address) {
  return address.toString().toUpper().toStdString();
}

std::optional<std::string> BluetoothMapping::deviceName(const QString& name, const QBluetoothAddress& address) {
  if (name.isEmpty()) return std::nullopt;
  QString standIn = address.toString();
  standIn.replace(QLatin1Char(':'), QLatin1Char('-'));
  if (name.compare(standIn, Qt::CaseInsensitive) == 0) return std::nullopt;
  return name.toStdString();
}

int BluetoothMapping::strength(qint16 rssi) { return rssi == 0 ? BluetoothAdvertisement::noStrength : rssi; }

BluetoothAdvertisement BluetoothMapping::advertisement(const QBluetoothDeviceInfo& device) {
  const QBluetoothAddress address = device.address();
  return {{peripheralID(address), deviceName(device.name(), address)}, std::nullopt, strength(device.rssi())};
}

BluetoothState BluetoothMapping::adapterState(bool valid, QBluetoothLocalDevice::HostMode mode) {
  // Without a valid adapter the mode means nothing, so it is not looked at.
  if (!valid) return BluetoothState::unsupported;
  return mode == QBluetoothLocalDevice::HostPoweredOff ? BluetoothState::poweredOff : BluetoothState::poweredOn;
}

std::optional<BluetoothState> BluetoothMapping::scanErrorState(QBluetoothDeviceDiscoveryAgent::Error error) {
  switch (error) {
    case QBluetoothDeviceDiscoveryAgent::PoweredOffError:
      return BluetoothState::poweredOff;
    case QBluetoothDeviceDiscoveryAgent::MissingPermissionsError:
      return BluetoothState::unauthorized;
    case QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError:
    case QBluetoothDeviceDiscoveryAgent::UnsupportedPlatformError:
    case QBluetoothDeviceDiscoveryAgent::UnsupportedDiscoveryMethod:
    case QBluetoothDeviceDiscoveryAgent::LocationServiceTurnedOffError:
      return BluetoothState::unsupported;
    default:
      return std::nullopt;
  }
}

BluetoothState BluetoothMapping::busErrorState(const QString& errorName) {
  static const QString refusals[] = {QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("org.bluez.Error.NotAuthorized"),
                                     QStringLiteral("org.bluez.Error.NotPermitted")};
  for (const auto& refusal : refusals) {
    if (errorName == refusal) return BluetoothState::unauthorized;
  }
  return BluetoothState::unsupported;
}

BluetoothError BluetoothMapping::connectError(const QString& description) {
  // The code is the same for whatever reason Qt gives; the description alone tells failures apart.
  return {description.toStdString(), BluetoothError::radioDomain, BluetoothError::connectionTimeout};
}

BluetoothError BluetoothMapping::linkError(QLowEnergyController::Error error, const QString& description) {
  return {description.toStdString(), controllerDomain, static_cast<int>(error)};
}

bool BluetoothMapping::isLowLatency(const QLowEnergyConnectionParameters& parameters) {
  // The upper end decides, inclusively: a link settled at 15 ms passes, one at 30 ms does not.
  return parameters.maximumInterval() <= lowLatencyMaximum;
}

BluetoothCentral::Bytes BluetoothMapping::bytes(const QByteArray& value) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(value.constData());
  // The length comes from size(), not from a terminator, so zero bytes inside a value are kept.
  return {data, data + value.size()};
}

QByteArray BluetoothMapping::byteArray(const BluetoothCentral::Bytes& value) {
  return {reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())};
}

}  // namespace vantrel

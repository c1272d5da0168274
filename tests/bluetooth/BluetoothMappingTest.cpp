/*
 * Checks the translations between Qt's Bluetooth types and the program's own: identifiers,
 * property bits, advertisements, radio states, errors, connection intervals and raw bytes. Most
 * tests hold a table of inputs with their expected results and run each row through one
 * BluetoothMapping function. Everything a function needs comes in as arguments, so no radio or
 * event loop takes part. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QBluetoothAddress>

#include "bluetooth/BluetoothMapping.h"

namespace vantrel {
namespace {

// An identifier counts as short when everything after its first eight digits equals the Bluetooth
// base. Four leading zeros are then dropped, so 0000fd02 gives FD02, while 12345678 keeps all
// eight digits. The text is upper case either way, so identifiers compared as strings need the
// same case.
TEST(BluetoothMappingTest, IdentifiersOnTheBluetoothBaseAreTheirShortNumber) {
  const std::pair<const char*, std::string> cases[] = {
      {"0000fd02-0000-1000-8000-00805f9b34fb", "FD02"},
      {"0000180a-0000-1000-8000-00805f9b34fb", "180A"},
      {"00002902-0000-1000-8000-00805f9b34fb", "2902"},
      {"12345678-0000-1000-8000-00805f9b34fb", "12345678"},
      {"6e400001-b5a3-f393-e0a9-e50e24dcca9e", "6E400001-B5A3-F393-E0A9-E50E24DCCA9E"},
      // One bit off the base: a full identifier, not a short one.
      {"0000fd02-0000-1000-8000-00805f9b34fc", "0000FD02-0000-1000-8000-00805F9B34FC"},
  };
  for (const auto& [uuid, text] : cases) {
    EXPECT_EQ(BluetoothMapping::uuidText(QBluetoothUuid(QString::fromLatin1(uuid))), text) << uuid;
  }
}

// The bits are those of the characteristic properties in the Bluetooth standard: read 0x02, write
// without response 0x04, write 0x08, notify 0x10, indicate 0x20. The third row therefore adds up
// as 0x02 + 0x08 + 0x10 = 0x1A.
TEST(BluetoothMappingTest, WritesTakeAResponseWhenTheWriteBitIsSet) {
  using P = QLowEnergyCharacteristic;
  const std::tuple<P::PropertyTypes, std::uint8_t, bool> cases[] = {
      {P::Write, 0x08, true},
      {P::WriteNoResponse, 0x04, false},
      {P::Read | P::Write | P::Notify, 0x1A, true},
      {P::WriteNoResponse | P::Notify, 0x14, false},
      {P::Read | P::Indicate, 0x22, false},
      {P::PropertyTypes(), 0x00, false},
  };
  for (const auto& [types, bits, withResponse] : cases) {
    // The identifier is only a filler; the answer about responses has to come from the property
    // bits alone.
    const BluetoothCharacteristic c{"FD01", BluetoothMapping::properties(types)};
    EXPECT_EQ(c.properties, bits);
    // The cast makes a failure print a number, since a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(c.takesWritesWithResponse(), withResponse) << int(bits);
  }
}

TEST(BluetoothMappingTest, AnAdvertisementCarriesTheAddressNameAndStrength) {
  const QBluetoothAddress address(QStringLiteral("aa:bb:cc:dd:ee:01"));
  struct Case {
    QString name;
    qint16 rssi;
    std::optional<std::string> expectedName;
    int expectedStrength;
  };
  // A name is dropped only when it is the device's own address with dashes, in either case. The
  // last row ends in 02 while the address ends in 01, so it stays a name.
  const Case cases[] = {
      {QStringLiteral("DRG70-0001"), -61, "DRG70-0001", -61},
      {QStringLiteral("DRG70-0001"), 0, "DRG70-0001", 127},  // Qt has no strength for it
      {QStringLiteral("DRG70-0001"), -127, "DRG70-0001", -127},
      {QString(), -70, std::nullopt, -70},
      // BlueZ calls a nameless device by its address with dashes: that is no name.
      {QStringLiteral("AA-BB-CC-DD-EE-01"), -70, std::nullopt, -70},
      {QStringLiteral("aa-bb-cc-dd-ee-01"), -70, std::nullopt, -70},
      {QStringLiteral("AA-BB-CC-DD-EE-02"), -70, "AA-BB-CC-DD-EE-02", -70},
  };
  for (const auto& c : cases) {
    QBluetoothDeviceInfo device(address, c.name, 0);
    // The constructor takes no signal strength, so it has to be set before the mapping reads it.
    device.setRssi(c.rssi);
    const BluetoothAdvertisement advertisement = BluetoothMapping::advertisement(device);
    // The address was given in lower case; the id is its upper-case form with colons.
    EXPECT_EQ(advertisement.peripheral.id, "AA:BB:CC:DD:EE:01");
    EXPECT_EQ(advertisement.peripheral.name, c.expectedName) << c.name.toStdString();
    EXPECT_EQ(advertisement.localName, std::nullopt);
    EXPECT_EQ(advertisement.rssi, c.expectedStrength);
  }
}

// Validity is decided first: without a valid adapter the mode no longer matters, as the first two
// rows show.
TEST(BluetoothMappingTest, TheAdapterGivesTheRadioState) {
  using L = QBluetoothLocalDevice;
  const std::tuple<bool, L::HostMode, BluetoothState> cases[] = {
      {false, L::HostConnectable, BluetoothState::unsupported},
      {false, L::HostPoweredOff, BluetoothState::unsupported},
      {true, L::HostPoweredOff, BluetoothState::poweredOff},
      {true, L::HostConnectable, BluetoothState::poweredOn},
      {true, L::HostDiscoverable, BluetoothState::poweredOn},
      {true, L::HostDiscoverableLimitedInquiry, BluetoothState::poweredOn},
  };
  for (const auto& [valid, mode, state] : cases) EXPECT_EQ(BluetoothMapping::adapterState(valid, mode), state);
}

// An empty result means the error says nothing about the radio, so a caller must not read a state
// from it.
TEST(BluetoothMappingTest, ScanErrorsThatNameTheRadiosState) {
  using A = QBluetoothDeviceDiscoveryAgent;
  const std::pair<A::Error, std::optional<BluetoothState>> cases[] = {
      {A::PoweredOffError, BluetoothState::poweredOff},
      {A::InvalidBluetoothAdapterError, BluetoothState::unsupported},
      {A::UnsupportedPlatformError, BluetoothState::unsupported},
      {A::UnsupportedDiscoveryMethod, BluetoothState::unsupported},
      {A::MissingPermissionsError, BluetoothState::unauthorized},
      {A::InputOutputError, std::nullopt},
      {A::UnknownError, std::nullopt},
  };
  for (const auto& [error, state] : cases) EXPECT_EQ(BluetoothMapping::scanErrorState(error), state) << error;
}

TEST(BluetoothMappingTest, BlueZRefusingTheQuestionIsAMissingPermission) {
  const std::pair<const char*, BluetoothState> cases[] = {
      {"org.freedesktop.DBus.Error.AccessDenied", BluetoothState::unauthorized},
      {"org.bluez.Error.NotAuthorized", BluetoothState::unauthorized},
      {"org.bluez.Error.NotPermitted", BluetoothState::unauthorized},
      {"org.freedesktop.DBus.Error.ServiceUnknown", BluetoothState::unsupported},
      {"org.freedesktop.DBus.Error.NoReply", BluetoothState::unsupported},
      {"", BluetoothState::unsupported},
  };
  for (const auto& [name, state] : cases) {
    EXPECT_EQ(BluetoothMapping::busErrorState(QString::fromLatin1(name)), state) << name;
  }
}

TEST(BluetoothMappingTest, AConnectThatFailsIsTheConnectionTimeOut) {
  const BluetoothError error = BluetoothMapping::connectError(QStringLiteral("Remote device not found"));
  EXPECT_TRUE(error.isConnectionTimeout());
  EXPECT_EQ(error.domain, "Bluetooth");
  EXPECT_EQ(error.code, 6);
  EXPECT_EQ(error.description, "Remote device not found");

  // A link error keeps Qt's own error number, 7 here, under the domain QLowEnergyController, so it
  // can't be mistaken for the connection time-out, which is code 6 under Bluetooth.
  const BluetoothError closed =
      BluetoothMapping::linkError(QLowEnergyController::RemoteHostClosedError, QStringLiteral("closed"));
  EXPECT_FALSE(closed.isConnectionTimeout());
  EXPECT_EQ(closed.domain, "QLowEnergyController");
  EXPECT_EQ(closed.code, 7);
}

// Bluetooth LE counts intervals in steps of 1.25 ms, so 16.25 is the first value above the 15 ms
// limit and 7.5 the shortest one allowed.
TEST(BluetoothMappingTest, OnlyAnIntervalOfAtMost15MillisecondsIsLowLatency) {
  const std::pair<std::pair<double, double>, bool> cases[] = {
      {{7.5, 15}, true}, {{7.5, 7.5}, true}, {{15, 15}, true}, {{16.25, 16.25}, false}, {{30, 50}, false}};
  for (const auto& [range, low] : cases) {
    QLowEnergyConnectionParameters parameters;
    parameters.setIntervalRange(range.first, range.second);
    EXPECT_EQ(BluetoothMapping::isLowLatency(parameters), low) << range.second;
  }
}

TEST(BluetoothMappingTest, BytesPassBothWaysUnchanged) {
  // The leading zero would end a C string, and 0x80 and 0xFF are negative where char is signed; a
  // conversion careless about either would fail here.
  const BluetoothCentral::Bytes bytes = {0x00, 0xB5, 0x62, 0xFF, 0x80};
  const QByteArray array = BluetoothMapping::byteArray(bytes);
  EXPECT_EQ(array, QByteArray::fromHex("00b562ff80"));
  EXPECT_EQ(BluetoothMapping::bytes(array), bytes);
  EXPECT_TRUE(BluetoothMapping::bytes(QByteArray()).empty());
}

}  // namespace
}  // namespace vantrel

// What the GPS meter sends (UBX frames, NAV-PVT, and its Bluetooth notifications whole) and the
// weather service's JSON replies.

#include <cmath>

#include "FuzzTarget.h"
#include "gps/AmbientWeatherReplies.h"
#include "gps/DragyGPS.h"
#include "gps/UBX.h"
#include "ScratchFile.h"
#include "sim/SimGPS.h"
#include "support/FakeCentral.h"
#include "support/ManualClock.h"
#include "support/ManualDelays.h"

namespace vantrel::fuzz {
namespace {

// ---- UBX frames, NAV-PVT fixes and heads salvaged from a damaged stream --------------------------

void ubxStream(Input input) {
  UBX::Bytes buffer;
  UBX::HeadSalvager salvager;
  inPieces(input, [&](Input piece) {
    buffer.insert(buffer.end(), piece.begin(), piece.end());
    for (const UBX::Frame& frame : UBX::extractFrames(buffer)) {
      check(frame.payload.size() <= 1024, "frames of at most 1024 payload bytes");
      if (const auto fix = UBX::Fix::fromNavPVT(frame.messageClass, frame.id, frame.payload)) {
        check(frame.messageClass == 0x01 && frame.id == 0x07 && frame.payload.size() >= 84, "fixes from NAV-PVT");
      }
    }
    // Bytes without a sync pair stay for the caller to bound, as the GPS meter does.
    if (buffer.size() > 4096) buffer.erase(buffer.begin(), buffer.end() - 1024);
    UBX::PositionSpeed speed;
    for (const UBX::Head& head : salvager.salvage(piece)) {
      check(std::abs(head.latitude) <= 90 && std::abs(head.longitude) <= 180, "heads on the globe");
      speed.update(head);
    }
    check(salvager.buffer.size() < UBX::Head::size, "the salvager keeps less than a head");
  });
}

std::vector<Bytes> ubxSeeds() {
  const Bytes pvt = SimGPS::navPVTFrame(345'600'000, 62.5);
  Bytes two = SimGPS::navPVTFrame(1000, 0);
  const Bytes next = SimGPS::navPVTFrame(1100, 3);
  two.insert(two.end(), next.begin(), next.end());
  const Bytes rate = UBX::bytes(UBX::Command::rate10Hz);
  Bytes damaged(pvt.begin(), pvt.begin() + 60);
  damaged.insert(damaged.end(), pvt.begin(), pvt.end());
  return {pvt, two, rate, damaged, UBX::makeFrame(0x05, 0x01, std::vector<std::uint8_t>{0x06, 0x08})};
}

const Registration ubxRegistration{{"ubx", "gps", ubxStream, ubxSeeds}};

// ---- The Bluetooth meter's notifications, through the driver: fixes on the globe -----------------

/// The characteristic a piece arrives on: mostly the stream, now and then the second stream, the
/// battery or the handshake.
std::string characteristicOf(Input piece) {
  static constexpr std::string_view others[] = {"FD05", "FD04", "FD03"};
  const std::size_t pick = piece.empty() ? 3 : piece[0] % 16;
  return std::string(pick < 3 ? others[pick] : "FD02");
}

void dragyNotifications(Input input) {
  static const ScratchFile log("gps.log");
  test::ManualClock clock;
  test::ManualDelays delays{clock};
  test::FakeCentral* central = nullptr;
  DragyGPS gps(
      [&](BluetoothCentral::Delegate& delegate) {
        auto fake = std::make_unique<test::FakeCentral>(delegate);
        central = fake.get();
        return fake;
      },
      std::nullopt, 25, -85, [](const std::string&) {}, DragyGPS::Surroundings{clock.clock(), delays.hook(), log.path()});
  const test::FakeCentral::Meter meter;
  central->addMeter(meter);
  central->setState(BluetoothState::poweredOn);
  central->settle(gps);
  central->advertise(meter.id, -60);
  central->settle(gps);
  check(gps.linked(), "the meter is linked before the stream");

  inPieces(input, [&](Input piece) {
    central->sendValue(meter.id, characteristicOf(piece), Bytes(piece.begin(), piece.end()));
    clock.advance(0.01);
  });
  central->settle(gps);
  if (const auto fix = gps.currentFix()) {
    check(std::abs(fix->latitude) <= 90 && std::abs(fix->longitude) <= 180, "fixes on the globe");
  }
  check(std::isfinite(gps.currentRate()) && gps.currentRate() >= 0, "a rate of fixes");
  gps.status();
}

std::vector<Bytes> dragySeeds() {
  std::vector<Bytes> seeds = {SimGPS::navPVTFrame(345'600'000, 62.5)};
  for (const std::string_view name : {"pyubx2-pygpsdata-MIXED.log", "pyubx2-pygpsdata-ALL.log"}) {
    if (auto capture = fixture(name)) seeds.push_back(std::move(*capture));
  }
  return seeds;
}

const Registration dragyRegistration{{"dragy-notifications", "gps", dragyNotifications, dragySeeds}};

// ---- The weather service's replies: each reader over the same body --------------------------------

void weatherJson(Input input) {
  // One parse serves the three readers, as one body serves one of them in the client.
  const auto json = AmbientWeatherReplies::parse(text(input));
  if (!json) return;
  AmbientWeatherReplies::stationListAddress(*json);
  const auto station = AmbientWeatherReplies::firstStation(*json);
  if (station) check(!station->id.empty() && station->id.size() <= 16, "station ids are short and plain");
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'714'567'900));
  if (const auto read = AmbientWeatherReplies::readObservation(*json, station.value_or(AmbientWeather::Station{"KORL"}), now)) {
    check(read->second < AmbientWeather::usableSeconds && std::isfinite(read->first.pressureHPa), "usable readings");
  }
}

std::vector<Bytes> weatherSeeds() {
  return {bytes(R"({"properties":{"observationStations":"https://api.weather.gov/gridpoints/MLB/26,68/stations"}})"),
          bytes(R"({"features":[{"geometry":{"type":"Point","coordinates":[-81.3,28.4]},)"
                R"("properties":{"stationIdentifier":"KORL","elevation":{"unitCode":"wmoUnit:m","value":32}}}]})"),
          bytes(R"({"properties":{"timestamp":"2024-05-01T12:51:00+00:00","temperature":{"value":27.8},)"
                R"("dewpoint":{"value":21.1},"relativeHumidity":{"value":66.9},"barometricPressure":{"value":101560}}})"),
          bytes(R"({"properties":{"timestamp":"2024-05-01T12:51:00.123Z","temperature":{"value":null}}})")};
}

const Registration weatherRegistration{{"weather-json", "gps", weatherJson, weatherSeeds}};

}  // namespace
}  // namespace vantrel::fuzz

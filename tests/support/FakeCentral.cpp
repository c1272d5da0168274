/*
 * Plays both the radio and the meters around it for a driver under test. A request that asks for
 * something is logged, changes the scripted state, and is then answered through the delegate on
 * the caller's own thread, so one request can set off a whole chain of callbacks before it
 * returns. The scene methods push events into the same delegate. State changes happen under the
 * lock before the delegate hears of them, and each event is counted after the delegate returns,
 * which is what settling relies on.
 */
#include "support/FakeCentral.h"

#include <algorithm>

#include "gps/DragyGPS.h"

namespace vantrel::test {

std::vector<BluetoothCharacteristic> FakeCentral::dragyCharacteristics() {
  constexpr std::uint8_t write = BluetoothCharacteristic::writeProperty;
  constexpr std::uint8_t notify = 0x10;
  return {{"FD01", write}, {"FD02", notify}, {"FD03", 0x02 | write}, {"FD04", notify | write}, {"FD05", notify}};
}

FakeCentral::FakeCentral(Delegate& delegate) : delegate_(delegate) {}

void FakeCentral::record(std::string call) {
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
}

// Called after the delegate call, not before: a count raised early would let `settle` see an event
// that the driver does not have yet.
void FakeCentral::counted() {
  std::lock_guard guard(lock_);
  ++events_;
}

std::optional<FakeCentral::Meter> FakeCentral::meter(const std::string& id) const {
  std::lock_guard guard(lock_);
  const auto found = meters_.find(id);
  if (found == meters_.end()) return std::nullopt;
  return found->second;
}

// Builds the characteristic as the driver would see it now: the meter's declared properties plus
// the live subscription state. An unknown meter or key still gives a characteristic that carries
// just the key.
BluetoothCharacteristic FakeCentral::characteristic(const std::string& id, const std::string& key) const {
  std::lock_guard guard(lock_);
  BluetoothCharacteristic result{key};
  if (const auto found = meters_.find(id); found != meters_.end()) {
    for (const auto& c : found->second.characteristics) {
      if (c.id == key) result = c;
    }
  }
  if (const auto on = notifying_.find(id); on != notifying_.end()) {
    result.notifying = std::ranges::find(on->second, key) != on->second.end();
  }
  return result;
}

// MARK: the scene

void FakeCentral::setState(BluetoothState state) {
  {
    std::lock_guard guard(lock_);
    state_ = state;
    // Any state but powered on ends the scan, and powering on again does not resume it: the driver
    // has to ask for a new one.
    if (state != BluetoothState::poweredOn) scanning_ = false;
  }
  delegate_.stateChanged(state);
  counted();
}

void FakeCentral::addMeter(Meter meter) {
  std::lock_guard guard(lock_);
  const std::string id = meter.id;
  meters_.insert_or_assign(id, std::move(meter));
}

void FakeCentral::advertise(const std::string& id, int rssi) {
  const auto found = meter(id);
  advertise(BluetoothAdvertisement{{id, found ? found->name : std::nullopt}, std::nullopt, rssi});
}

void FakeCentral::advertise(const BluetoothAdvertisement& advertisement) {
  delegate_.discovered(advertisement);
  counted();
}

void FakeCentral::finishConnect(const std::string& id) {
  {
    std::lock_guard guard(lock_);
    // Set before the callback, so a delegate that asks for `peripheralState` while handling it
    // already sees the link.
    links_[id] = PeripheralState::connected;
  }
  delegate_.connected(id);
  counted();
}

void FakeCentral::failConnect(const std::string& id, std::optional<BluetoothError> error) {
  {
    std::lock_guard guard(lock_);
    links_[id] = PeripheralState::disconnected;
  }
  delegate_.connectFailed(id, error);
  counted();
}

void FakeCentral::drop(const std::string& id, std::optional<BluetoothError> error) {
  {
    std::lock_guard guard(lock_);
    links_[id] = PeripheralState::disconnected;
    // Subscriptions end with the link; after a reconnect the driver must subscribe again before
    // the characteristic shows as notifying.
    notifying_.erase(id);
  }
  delegate_.disconnected(id, error);
  counted();
}

void FakeCentral::sendValue(const std::string& id, const std::string& key, Bytes value, ValueKind kind) {
  const BluetoothCharacteristic c = characteristic(id, key);
  delegate_.valueUpdated(id, c, value, kind, std::nullopt);
  counted();
}

void FakeCentral::note(const std::string& text) {
  delegate_.note(text);
  counted();
}

// Repeats until a whole `sync` passes without a new event. If handling one event sets off two
// more, the count moves from 1 to 3 during that round, so another round follows; a round that
// starts and ends at 3 stops the loop.
void FakeCentral::settle(DragyGPS& driver) const {
  std::size_t seen = 0;
  do {
    seen = events();
    driver.sync();
  } while (events() != seen);
}

// MARK: what the driver asked

std::vector<std::string> FakeCentral::calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

std::vector<std::string> FakeCentral::writes() const {
  std::vector<std::string> writes;
  // `calls` returns a copy, so moving strings out of it leaves the record intact.
  for (auto& call : calls()) {
    if (call.starts_with("write ")) writes.push_back(std::move(call));
  }
  return writes;
}

std::size_t FakeCentral::events() const {
  std::lock_guard guard(lock_);
  return events_;
}

// MARK: the central

BluetoothState FakeCentral::state() const {
  std::lock_guard guard(lock_);
  return state_;
}

void FakeCentral::scan() {
  // `record` takes the lock itself and the mutex is not recursive, so it has to finish before the
  // guard below.
  record("scan");
  std::lock_guard guard(lock_);
  scanning_ = true;
}

void FakeCentral::stopScan() {
  record("stop scan");
  std::lock_guard guard(lock_);
  scanning_ = false;
}

bool FakeCentral::isScanning() const {
  std::lock_guard guard(lock_);
  return scanning_;
}

std::optional<BluetoothPeripheral> FakeCentral::retrieve(const std::string& id) const {
  const auto found = meter(id);
  if (!found) return std::nullopt;
  return BluetoothPeripheral{id, found->name};
}

PeripheralState FakeCentral::peripheralState(const std::string& id) const {
  std::lock_guard guard(lock_);
  const auto found = links_.find(id);
  return found == links_.end() ? PeripheralState::disconnected : found->second;
}

void FakeCentral::connect(const std::string& id, bool lowLatency) {
  record("connect " + id + (lowLatency ? " low latency" : ""));
  {
    std::lock_guard guard(lock_);
    // Set before `finishConnect`, which may overwrite it at once. A meter that is unknown or does
    // not connect by itself stays in this state until the test finishes, fails or drops the
    // connect, or the driver cancels it.
    links_[id] = PeripheralState::connecting;
  }
  const auto found = meter(id);
  if (found && found->connects) finishConnect(id);
}

void FakeCentral::cancelConnection(const std::string& id) {
  record("cancel " + id);
  // A connect still under way is cancelled too and reported as a disconnect; with no link and no
  // attempt, the request is just recorded.
  if (peripheralState(id) == PeripheralState::disconnected) return;
  drop(id);
}

void FakeCentral::discoverServices(const std::string& id) {
  record("discover services");
  delegate_.servicesDiscovered(id, {"FD00"});
  counted();
}

void FakeCentral::discoverCharacteristics(const std::string& id, const std::string& service) {
  record("discover characteristics " + service);
  const auto found = meter(id);
  // An identifier that was never added still answers, with the standard set.
  delegate_.characteristicsDiscovered(id, service, found ? found->characteristics : dragyCharacteristics());
  counted();
}

void FakeCentral::subscribe(const std::string& id, const std::string& key) {
  record("subscribe " + key);
  const auto found = meter(id);
  if (!found || !found->confirmsSubscription) return;
  {
    std::lock_guard guard(lock_);
    // Added before the report, because `characteristic` reads this list to fill in `notifying`;
    // the guard's scope ends first, as that method locks again.
    notifying_[id].push_back(key);
  }
  delegate_.notificationStateChanged(id, characteristic(id, key), std::nullopt);
  counted();
}

void FakeCentral::read(const std::string& id, const std::string& key) {
  record("read " + key);
  const auto found = meter(id);
  // Reads of other keys, and of meters told not to answer, are recorded and get no callback, which
  // lets a test exercise a driver's wait.
  if (found && found->answersRead && key == "FD03") sendValue(id, key, found->challenge, ValueKind::read);
}

void FakeCentral::write(const std::string& id, const std::string& key, const Bytes& value, bool withResponse) {
  record("write " + key + " " + DragyGPS::hexBytes(value) + (withResponse ? " with response" : ""));
  // Without a response there is nothing to report, so even a meter that refuses writes stays
  // silent here.
  if (!withResponse) return;
  const auto found = meter(id);
  delegate_.valueWritten(id, characteristic(id, key), found ? found->refusesWrites : std::nullopt);
  counted();
}

}  // namespace vantrel::test

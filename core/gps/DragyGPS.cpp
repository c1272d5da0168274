/*
 * Finds the meter by radio, brings up its link, answers its handshake and then lets its data
 * through, while other threads read the fix and a status line. Radio events may come from any
 * thread, so each is posted to one serial queue, where the link's state is changed. What readers
 * ask for, such as the fix, the status text and the linked flag, is guarded by lock_ instead. A
 * link goes through a fixed order: scan, connect, services, characteristics, subscription,
 * challenge read, answer, rate command, stream. A drop leads back to the scan unless the source
 * was stopped or has given up, and attempt_ makes timers of an earlier attempt harmless.
 */
#include "gps/DragyGPS.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gps/DragyDevice.h"
#include "platform/DataFolder.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "settings/SettingKeys.h"
#include "settings/Settings.h"

namespace vantrel {
namespace {

// Minus infinity makes the time elapsed since "never" infinite: no fix counts as fresh before the
// first frame, and the first weak-signal note is not held back.
constexpr double distantPast = -std::numeric_limits<double>::infinity();
constexpr double scanHintAfter = 15;
constexpr double weakNoteEvery = 10;
constexpr double subscriptionWait = 2;
constexpr double silenceWait = 4;
constexpr double rateCheckAfter = 10;
constexpr double rescanAfter = 1;
constexpr int failuresBeforeSwitch = 2;
// Two unanswered links in a row are tolerated; the third drop makes the count 3, which is over the
// limit, and ends the tries.
constexpr int unansweredLinksAllowed = 2;
// At 25 Hz the 10 seconds before the check should bring about 250 fixes, so fewer than 50 means
// that not even a fifth arrived whole.
constexpr int wholeFixesThatFit25Hz = 50;
constexpr std::size_t loggedValueBytes = 24;

const std::string commandKey = "FD01";
const std::string streamKey = "FD02";
const std::string handshakeKey = "FD03";
const std::string batteryKey = "FD04";
const std::string secondStreamKey = "FD05";

/// A text from the air, safe for one line of the trace: control characters and backslashes become
/// escapes ("\x1B", "\\").
std::string escaped(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte of a UTF-8 name would be negative, count as a control character
    // and index outside the digits. As unsigned, bytes from 0x80 up pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// The fallback serves only a missing name; an empty one stays empty.
std::string nameOr(const std::optional<std::string>& name, std::string_view fallback) {
  return name ? escaped(*name) : std::string(fallback);
}

/// " - " + the description + " [" + domain + " " + code + "]".
std::string errorDetail(const BluetoothError& error) {
  return " - " + error.description + " [" + error.domain + " " + std::to_string(error.code) + "]";
}

// Clamps in 64 bits before narrowing, so an oversized setting ends at the nearest limit instead of
// wrapping into some other strength.
int clampedMinRSSI(std::int64_t dBm) {
  return static_cast<int>(std::clamp<std::int64_t>(dBm, DragyGPS::weakestMinRSSI, DragyGPS::strongestMinRSSI));
}

}  // namespace

DragyGPS::Tally& DragyGPS::Tally::operator+=(const Tally& other) {
  pieces += other.pieces;
  bytes += other.bytes;
  frames += other.frames;
  pvt += other.pvt;
  unframed += other.unframed;
  heads += other.heads;
  rejected += other.rejected;
  return *this;
}

// An empty known identifier counts as none, which lets the first meter heard be taken. Every rate
// other than 10 selects the 25 Hz command, and a missing minimum strength is read from the
// settings file.
DragyGPS::DragyGPS(const CentralFactory& makeCentral, std::optional<std::string> knownID, int hz,
                   std::optional<int> minRSSI, std::function<void(const std::string&)> remember,
                   Surroundings surroundings)
    : clock_(std::move(surroundings.clock)),
      trace_(surroundings.log.empty() ? dataFolder() / "gps.log" : std::move(surroundings.log)),
      remember_(std::move(remember)),
      knownID_(knownID && !knownID->empty() ? std::move(knownID) : std::nullopt),
      rateCommand_(hz == 10 ? UBX::Command::rate10Hz : UBX::Command::rate25Hz),
      minRSSI_(minRSSI ? clampedMinRSSI(*minRSSI) : minRSSIFromSettings()),
      delay_(std::move(surroundings.delay)),
      lastFrame_(distantPast),
      rateStart_(clock_()),
      lastWhole_(distantPast),
      scanStarted_(distantPast),
      lastWeakNote_(distantPast) {
  // Made last, in the body: the central receives this object as its delegate and may report from
  // another thread at once, so the members its events use must already exist.
  central_ = makeCentral(*this);
}

DragyGPS::DragyGPS(const CentralFactory& makeCentral, std::optional<std::string> knownID, int hz,
                   std::optional<int> minRSSI, std::function<void(const std::string&)> remember)
    : DragyGPS(makeCentral, std::move(knownID), hz, minRSSI, std::move(remember), Surroundings{}) {}

DragyGPS::~DragyGPS() {
  // The work queued before, such as the shutdown of a `stop` just before, runs first.
  queue_->sync([] {});
  queue_->stop();
  // A delayed drop left by shutdown can no longer run once the queue has stopped, so the link is
  // ended here, even if its grace is not over. Reading the field after the queue's stop also keeps
  // it from racing with queued work.
  if (pendingCancel_) central_->cancelConnection(*pendingCancel_);
}

// MARK: the source as readers see it

std::optional<UBX::Fix> DragyGPS::currentFix() const {
  // The fix is handed out whatever its age; a caller that needs a current one has to ask isFresh
  // as well.
  std::lock_guard guard(lock_);
  return fix_;
}

// Takes no lock itself: the callers isFresh, status and currentRate already hold lock_ when they
// use it.
bool DragyGPS::hasFreshFix() const { return clock_() - lastFrame_ < freshFor; }

bool DragyGPS::isFresh() const {
  std::lock_guard guard(lock_);
  return hasFreshFix();
}

bool DragyGPS::linked() const {
  std::lock_guard guard(lock_);
  return linked_;
}

// While frames are fresh, a line built from the fix replaces the stored text, for example "GPS: 12
// sats, 25 Hz". When they stop, the last text given to setStatus shows again. The tests run from
// worst to best: fewer than 3 for the fix type, then no usable speed, then a speed without an
// accuracy, which is one derived from positions.
std::string DragyGPS::status() const {
  std::lock_guard guard(lock_);
  if (!hasFreshFix() || !fix_) return status_;
  const std::string sats = "GPS: " + std::to_string(fix_->satellites) + " sats, ";
  if (fix_->fixType < 3) return sats + "no fix yet";
  if (std::isnan(fix_->groundSpeedMPH)) return sats + "WEAK FIX";
  const std::string rate = sats + NumberText::fixed(rate_, 0) + " Hz";
  return std::isnan(fix_->speedAccuracyMPH) ? rate + ", speed from position" : rate;
}

double DragyGPS::currentRate() const {
  std::lock_guard guard(lock_);
  return hasFreshFix() ? rate_ : 0;
}

// Returns before the radio has been told anything; the shutdown takes its turn behind the events
// already queued. A caller that must wait for it follows with sync.
void DragyGPS::stop() {
  queue_->async([this] { shutdown(); });
}

// Worked out on the queue, since the link's start time and the streaming flag belong to it; the
// caller blocks until the work queued earlier is done.
double DragyGPS::linkGrace() {
  double grace = 0;
  queue_->sync([&] { grace = graceNow(); });
  return grace;
}

void DragyGPS::sync() {
  queue_->sync([] {});
}

int DragyGPS::minRSSIFromSettings() {
  return clampedMinRSSI(Settings(dataFolder() / "settings.txt").int_(SettingKeys::dragyMinRSSI));
}

// Two digits a byte without separators: the bytes 1 and 100 give "0164".
std::string DragyGPS::hexBytes(UBX::ByteSpan bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

// MARK: radio events onto the queue

void DragyGPS::stateChanged(BluetoothState state) {
  queue_->async([this, state] { handleStateChange(state); });
}

void DragyGPS::discovered(const BluetoothAdvertisement& advertisement) {
  // The advertisement is captured by value, as are the arguments of the other events, because the
  // work runs after the radio's call has returned and its references may be gone.
  queue_->async([this, advertisement] { handleDiscovery(advertisement); });
}

void DragyGPS::connected(const std::string& peripheral) {
  onPeripheral(peripheral, [this] { handleConnected(); });
}

void DragyGPS::connectFailed(const std::string& peripheral, const std::optional<BluetoothError>& error) {
  onPeripheral(peripheral, [this, error] { handleConnectFailure(error); });
}

void DragyGPS::disconnected(const std::string& peripheral, const std::optional<BluetoothError>& error) {
  // After a stop the meter is no longer `peripheral`, but its drop still belongs in the trace.
  queue_->async([this, peripheral, error] {
    if (peripheral_ == peripheral || stopped_) handleDisconnect(error);
  });
}

void DragyGPS::servicesDiscovered(const std::string& peripheral, const std::vector<std::string>& services) {
  onPeripheral(peripheral, [this, services] { handleServices(services); });
}

void DragyGPS::characteristicsDiscovered(const std::string& peripheral, const std::string& /*service*/,
                                         const std::vector<BluetoothCharacteristic>& characteristics) {
  onPeripheral(peripheral, [this, characteristics] { discoverCharacteristics(characteristics); });
}

void DragyGPS::notificationStateChanged(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                                        const std::optional<BluetoothError>& error) {
  onPeripheral(peripheral, [this, characteristic, error] { handleNotificationState(characteristic, error); });
}

void DragyGPS::valueWritten(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                            const std::optional<BluetoothError>& error) {
  onPeripheral(peripheral, [this, characteristic, error] { handleWriteResult(characteristic, error); });
}

void DragyGPS::valueUpdated(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                            const std::optional<Bytes>& value, ValueKind kind,
                            const std::optional<BluetoothError>& error) {
  onPeripheral(peripheral,
               [this, characteristic, value, kind, error] { handleValue(characteristic, value, kind, error); });
}

void DragyGPS::note(const std::string& text) {
  queue_->async([this, text] { logLine(text); });
}

void DragyGPS::onPeripheral(const std::string& id, std::function<void()> work) {
  // A meter given up for another, or dropped by a stop, may still report; only ours counts.
  queue_->async([this, id, work = std::move(work)] {
    // Compared when the work runs, not when the event arrives: an event queued ahead of it may
    // have dropped or changed the meter meanwhile.
    if (peripheral_ == id) work();
  });
}

// MARK: delayed work

void DragyGPS::after(double seconds, std::function<void()> work) {
  // Without a delay function from outside, the queue's own timer is used; in both cases the work
  // ends up on the queue.
  if (!delay_) {
    queue_->asyncAfter(seconds, std::move(work));
    return;
  }
  // The delay may outlive this object: its work reaches the queue only while the queue takes work,
  // and the queue stops before the object goes.
  delay_(seconds, [queue = std::weak_ptr<SerialQueue>(queue_), work = std::move(work)] {
    if (const auto alive = queue.lock()) alive->async(work);
  });
}

// The work runs only if attempt_ still has the value given here. A connect, a drop and a shutdown
// each raise it: a hint scheduled during attempt 3 finds 4 after a connect and does nothing.
// Timers are thus never cancelled, only outdated.
void DragyGPS::afterInAttempt(double seconds, int generation, std::function<void()> work) {
  after(seconds, [this, generation, work = std::move(work)] {
    if (attempt_ == generation) work();
  });
}

// MARK: the trace and the status

void DragyGPS::logLine(std::string_view text) { trace_.append(text); }

void DragyGPS::setStatus(std::string text) {
  {
    // The lock covers just the assignment, so readers of the status do not wait while the line is
    // written to the trace.
    std::lock_guard guard(lock_);
    status_ = text;
  }
  logLine(text);
}

void DragyGPS::setLinked(bool linked) {
  std::lock_guard guard(lock_);
  linked_ = linked;
}

void DragyGPS::stopScanning() {
  if (central_->isScanning()) central_->stopScan();
}

// MARK: finding the meter

void DragyGPS::handleStateChange(BluetoothState state) {
  logLine("Bluetooth state " + std::to_string(static_cast<int>(state)));
  switch (state) {
    case BluetoothState::unauthorized:
      setStatus("GPS: Bluetooth permission denied - this user may not use the Bluetooth service");
      break;
    case BluetoothState::poweredOff:
      setStatus("GPS: Bluetooth is off");
      break;
    // The scan begins here rather than in the constructor, and again whenever the radio reports
    // that it is back on.
    case BluetoothState::poweredOn:
      startScan();
      break;
    default:
      setStatus("GPS: Bluetooth unavailable");
      break;
  }
}

void DragyGPS::startScan() {
  if (stopped_ || givenUp_) return;
  // The lookup only decides the wording and the name shown; the scan is started either way, and
  // the link is made from an advertisement heard.
  const auto known = knownID_ ? central_->retrieve(*knownID_) : std::nullopt;
  setStatus(known ? "GPS: listening for " + nameOr(known->name, "DRG70") + "…" : "GPS: looking for the Dragy…");
  scanStarted_ = clock_();
  // Forgetting the other meters lets each be named once more in this scan, and keeps one heard in
  // an earlier scan from suppressing the hint.
  ignored_.clear();
  central_->scan();
  afterInAttempt(scanHintAfter, attempt_, [this] { scanHint(); });
}

void DragyGPS::scanHint() {
  // A meter heard, too weak or not ours, is news the hint must not cover.
  if (stopped_ || !central_->isScanning() || !ignored_.empty()) return;
  // A meter that is too weak is not put in ignored_, so it is recognised by the time of its last
  // note: one within the past 15 seconds holds the hint back.
  if (clock_() - lastWeakNote_ > scanHintAfter) {
    setStatus("GPS: no Dragy heard yet - switch it on, or the phone or another device holds it (still listening)");
  }
}

// Decides by strength first and by identity second, so even the known meter is not connected to
// while it is too weak. Scanning goes on until a meter is chosen, and the repeated advertisements
// give a weak one new chances as it comes nearer.
void DragyGPS::handleDiscovery(const BluetoothAdvertisement& advertisement) {
  const auto& id = advertisement.peripheral.id;
  const auto& rawName = advertisement.peripheral.name ? advertisement.peripheral.name : advertisement.localName;
  if (!DragyDevice::isMeterName(rawName)) return;
  // The value 127 means that there is no reading; taken as a number it would be stronger than any
  // real minimum and pass the test below.
  if (stopped_ || givenUp_ || advertisement.rssi == BluetoothAdvertisement::noStrength) return;
  if (peripheral_) {
    const PeripheralState state = central_->peripheralState(*peripheral_);
    if (state == PeripheralState::connecting || state == PeripheralState::connected) return;
  }
  const std::string name = nameOr(rawName, "?");
  const std::string shownName = nameOr(rawName, "DRG70");
  const std::string strength = std::to_string(advertisement.rssi);
  const double now = clock_();

  // Strengths are negative, so lower is weaker: -90 dBm falls under a minimum of -80. Since
  // advertisements repeat quickly, the note is written at most once in 10 seconds.
  if (advertisement.rssi < minRSSI_) {
    if (now - lastWeakNote_ < weakNoteEvery) return;
    lastWeakNote_ = now;
    logLine("heard " + name + " " + escaped(id) + " at " + strength + " dBm, under dragy_min_rssi " +
            std::to_string(minRSSI_) + " - not connecting");
    setStatus("GPS: heard at " + strength + " dBm - too far to hold a link; waiting for it to come nearer");
    return;
  }
  // Besides the remembered meter, the one already used in this run counts as ours. This matters
  // when no identifier was known at the start: after a drop, the same meter is taken again and not
  // just the nearest one.
  if (id == knownID_ || id == using_) {
    stopScanning();
    logLine("heard " + name + " at " + strength + " dBm - connecting");
    setStatus("GPS: connecting to " + shownName + "…");
    connect(id);
    return;
  }
  if (!knownID_ && !using_) {
    stopScanning();
    if (peripheral_) central_->cancelConnection(*peripheral_);
    logLine("found " + name + " " + escaped(id) + " rssi " + strength);
    setStatus("GPS: found " + shownName + ", connecting…");
    // The identifier is handed over before the link has proved itself, on the queue's thread;
    // without a function to remember it, the choice lasts only for this run.
    if (remember_) remember_(id);
    connect(id);
    return;
  }
  // Our own meter is expected: another one nearby is named, never taken.
  if (ignored_.insert(id).second) {
    logLine("another meter nearby, " + name + " " + escaped(id) + " - waiting for this computer's own first");
    setStatus("GPS: waiting for this computer's own meter - also hearing " + shownName + " " + escaped(id));
  }
}

// Raising attempt_ outdates the scan's hint. peripheral_ names the current link and is cleared
// when it ends, whereas using_ stays, so that the next scan knows which meter to wait for.
void DragyGPS::connect(const std::string& id) {
  ++attempt_;
  peripheral_ = id;
  using_ = id;
  central_->connect(id, useLowLatency_);
}

void DragyGPS::handleConnectFailure(const std::optional<BluetoothError>& error) {
  setStatus("GPS: could not connect - " + (error ? error->description : std::string("unknown")));
  peripheral_.reset();
  // The second of waiting keeps a connect that fails at once from looping without pause. Such
  // failures do not count towards giving up; only links that came up do. A stop during the wait is
  // caught by startScan.
  if (!stopped_) after(rescanAfter, [this] { startScan(); });
}

// MARK: the link

void DragyGPS::handleConnected() {
  stopScanning();
  setStatus("GPS: connected, reading services…");
  setLinked(true);
  // The start time serves two ends: graceNow measures the start-up grace from it, and
  // handleDisconnect tells by it that the link really came up.
  linkUpAt_ = clock_();
  chars_.clear();
  awaitingChallenge_ = awaitingSubscription_ = streaming_ = false;
  central_->discoverServices(*peripheral_);
}

void DragyGPS::handleServices(const std::vector<std::string>& services) {
  // The count is set before the requests go out. Each characteristics report lowers it by one, and
  // the last starts the subscriptions: with three services it runs 3, 2, 1, 0.
  pendingServices_ = static_cast<int>(services.size());
  for (const auto& service : services) central_->discoverCharacteristics(*peripheral_, service);
}

void DragyGPS::discoverCharacteristics(const std::vector<BluetoothCharacteristic>& characteristics) {
  for (const auto& characteristic : characteristics) {
    // Keyed in upper case so that "fd02" and "FD02" are the same entry; the identifier as the
    // radio spelled it is kept in the value and used for the requests.
    chars_.insert_or_assign(LogText::asciiUppercased(characteristic.id), characteristic);
  }
  pendingServices_ = std::max(0, pendingServices_ - 1);
  if (pendingServices_ > 0) return;
  if (!chars_.contains(handshakeKey) || !chars_.contains(streamKey)) {
    setStatus("GPS: connected, but this is not a Dragy");
    return;
  }
  std::string keys;
  for (const auto& [key, characteristic] : chars_) {
    if (key.size() == 4) keys += (keys.empty() ? "" : " ") + escaped(key);
  }
  logLine("characteristics: " + keys);
  awaitingSubscription_ = true;
  // Each link gets a new allowance of logged values, so the trace shows the beginning of every
  // handshake without filling up with the stream.
  logged_ = 0;
  setStatus("GPS: connected, subscribing…");
  for (const auto& key : {streamKey, batteryKey}) {
    const auto found = chars_.find(key);
    if (found == chars_.end()) continue;
    logLine("subscribing " + key);
    central_->subscribe(*peripheral_, found->second.id);
  }
  afterInAttempt(subscriptionWait, attempt_, [this] { subscriptionTimeout(); });
}

void DragyGPS::handleNotificationState(const BluetoothCharacteristic& characteristic,
                                       const std::optional<BluetoothError>& error) {
  const std::string key = LogText::asciiUppercased(characteristic.id);
  logLine("subscribe " + escaped(key) + ": " + (characteristic.notifying ? "on" : "off") +
          (error ? " - " + error->description : ""));
  // Only the data stream's confirmation moves the handshake on; the battery's is just logged.
  if (key == streamKey && characteristic.notifying) readChallenge();
}

void DragyGPS::subscriptionTimeout() {
  if (!awaitingSubscription_) return;
  logLine("no confirmation of the FD02 subscription after 2 s - reading the challenge anyway");
  readChallenge();
}

// Reached from the confirmation or from the 2-second timer, whichever is first. Clearing
// awaitingSubscription_ turns the later one away, so the challenge is read once per link.
void DragyGPS::readChallenge() {
  if (!awaitingSubscription_ || !peripheral_ || !chars_.contains(handshakeKey)) return;
  awaitingSubscription_ = false;
  awaitingChallenge_ = true;
  logLine("reading FD03 (the challenge)");
  central_->read(*peripheral_, chars_.at(handshakeKey).id);
}

void DragyGPS::handleValue(const BluetoothCharacteristic& characteristic, const std::optional<Bytes>& value,
                           ValueKind kind, const std::optional<BluetoothError>& error) {
  const std::string key = LogText::asciiUppercased(characteristic.id);
  if (error) logLine("value " + escaped(key) + " error - " + error->description);
  // An error alone does not end the handling: a value that came with it is still used, and only a
  // missing or empty one stops here.
  if (!value || value->empty()) return;
  if (logged_ < loggedValuesPerLink) {
    ++logged_;
    const auto shown = UBX::ByteSpan(*value).first(std::min(value->size(), loggedValueBytes));
    logLine(std::string(kind == ValueKind::notification ? "notify" : "read") + " " + escaped(key) + " [" +
            std::to_string(value->size()) + "] " + hexBytes(shown));
  }
  // Only the answer to a read counts as the challenge; a notification on the same characteristic
  // does not, nor does a later read once the flag is cleared.
  if (awaitingChallenge_ && key == handshakeKey && kind == ValueKind::read) {
    handleChallenge(*value);
    return;
  }
  // A first byte of 1 marks a charge report with the percentage in the second: 01 64 is logged as
  // "battery 100%".
  if (key == batteryKey && value->size() >= 2 && (*value)[0] == 1) {
    logLine("battery " + std::to_string((*value)[1]) + "%");
    return;
  }
  // Stream data is dropped until the challenge has been answered, and again after a drop or a
  // stop.
  if (streaming_ && (key == streamKey || key == secondStreamKey)) ingest(*value);
}

void DragyGPS::handleChallenge(const Bytes& challenge) {
  awaitingChallenge_ = false;
  const auto answer = DragyDevice::answer(challenge);
  if (!answer) {
    setStatus("GPS: bad challenge " + hexBytes(challenge));
    return;
  }
  logLine("challenge " + hexBytes(challenge) + " -> answer " + hexBytes(*answer));
  streaming_ = true;
  // Reaching this point proves that the link works, so the runs of failures start over; otherwise
  // early drops hours apart would add up to giving up.
  unanswered_ = lowLatencyFailures_ = defaultLinkFailures_ = 0;
  answeredAt_ = clock_();
  write(*answer, handshakeKey);
  write(UBX::bytes(rateCommand_), commandKey);
  triedWaking_ = false;
  // Counts and decoder state from the previous link would mislead the silence and rate checks
  // below, or mix old data with new.
  tally_ = total_ = Tally{};
  salvager_ = {};
  speedFromPosition_ = {};
  lastTOW_.reset();
  lastFixType_.reset();
  setStatus("GPS: waiting for the receiver…");
  scheduleReport(1, attempt_);
  if (rateCommand_ == UBX::Command::rate25Hz) afterInAttempt(rateCheckAfter, attempt_, [this] { checkRateFits(); });
  afterInAttempt(silenceWait, attempt_, [this] { checkSilence(); });
}

// Writes to other characteristics than these three are silently ignored, as are those whose
// characteristic the meter lacks. The characteristic's own property decides whether a response is
// asked for.
void DragyGPS::write(const Bytes& bytes, const std::string& key) {
  if (key != commandKey && key != handshakeKey && key != batteryKey) return;
  const auto found = chars_.find(key);
  if (found == chars_.end() || !peripheral_) return;
  logLine("write " + key + " " + hexBytes(bytes));
  central_->write(*peripheral_, found->second.id, bytes, found->second.takesWritesWithResponse());
}

void DragyGPS::handleWriteResult(const BluetoothCharacteristic& characteristic,
                                 const std::optional<BluetoothError>& error) {
  if (error) setStatus("GPS: the meter refused a write to " + escaped(characteristic.id) + " - " + error->description);
}

void DragyGPS::checkRateFits() {
  if (!streaming_) return;
  const std::int64_t pieces = total_.pieces + tally_.pieces;
  const std::int64_t whole = total_.pvt + tally_.pvt;
  // No data at all is left to checkSilence. With some, 49 whole fixes bring the request for 10 Hz
  // and 50 keep 25 Hz. rateCommand_ stays unchanged, so the next link tries 25 Hz again.
  if (pieces == 0 || whole >= wholeFixesThatFit25Hz) return;
  logLine(std::to_string(pieces) + " pieces and " + std::to_string(whole) +
          " whole frames in 10 s: 25 Hz does not fit this link - asking for 10 Hz");
  write(UBX::bytes(UBX::Command::rate10Hz), commandKey);
}

void DragyGPS::checkSilence() {
  if (!streaming_ || isFresh()) return;
  // Tells two kinds of silence apart: no bytes at all gets one wake-up command per link, while
  // bytes that yield no fresh fix point to losses on the way, which a wake-up would not cure.
  if (total_.bytes + tally_.bytes == 0) {
    if (triedWaking_) return;
    triedWaking_ = true;
    write(UBX::bytes(UBX::Command::hotStart), commandKey);
    setStatus("GPS: silent for 4 s - asked it to start navigating");
  } else {
    setStatus("GPS: data arriving but nothing decodes - pieces lost on the way (gps.log)");
  }
}

// MARK: losing the link, and stopping

void DragyGPS::handleDisconnect(const std::optional<BluetoothError>& error) {
  logLine("disconnected" + (error ? errorDetail(*error) : std::string()));
  const bool timedOut = error && error->isConnectionTimeout();
  // This and the other questions about the link are settled before the fields they rest on are
  // reset further down.
  const bool cameUp = linkUpAt_.has_value();

  // A drop before the handshake may be the fault of the connection interval, so the second one on
  // the low-latency link switches the next connect to the default. A time-out is not held against
  // the interval, though it still counts as an unanswered link.
  if (cameUp && !streaming_ && !timedOut && !stopped_) {
    if (useLowLatency_) {
      if (++lowLatencyFailures_ >= failuresBeforeSwitch) {
        useLowLatency_ = false;
        defaultLinkFailures_ = 0;
        logLine("the meter dropped the 15 ms link twice before its handshake - using Linux's default link");
      }
    } else if (++defaultLinkFailures_ >= failuresBeforeSwitch) {
      useLowLatency_ = true;
      lowLatencyFailures_ = defaultLinkFailures_ = 0;
      logLine("the default link dropped twice before its handshake too - the 15 ms link was not to blame; back to it");
    }
  }
  const bool neverAnswered = cameUp && !streaming_ && !stopped_;

  setLinked(false);
  linkUpAt_.reset();
  streaming_ = awaitingChallenge_ = awaitingSubscription_ = false;
  buffer_.clear();
  // After a stop, the drop is only traced and the fields reset; no status replaces "GPS: off" and
  // no scan begins.
  if (stopped_) return;
  ++attempt_;

  if (neverAnswered) {
    ++unanswered_;
    logLine("link " + std::to_string(unanswered_) + " in a row the meter never answered");
    if (unanswered_ > unansweredLinksAllowed) {
      // This flag also keeps startScan and handleDiscovery idle if the radio is later switched off
      // and on.
      givenUp_ = true;
      peripheral_.reset();
      stopScanning();
      setStatus("GPS: the Dragy came up " + std::to_string(unanswered_) +
                " times in a row and never answered - stopped trying. Switch GPS off and on to try again");
      return;
    }
  }
  setStatus("GPS: lost the meter - waiting for it to come back…");
  peripheral_.reset();
  startScan();
}

double DragyGPS::graceNow() const {
  if (!linkUpAt_ || streaming_) return 0;
  // The clamp gives 0 once the grace has passed, and never more than the full grace if the clock
  // was set back.
  return std::clamp(startUpGrace - (clock_() - *linkUpAt_), 0.0, startUpGrace);
}

void DragyGPS::shutdown() {
  logLine("GPS off");
  // Must be taken before streaming_ is cleared: a link already streaming needs no grace, but would
  // afterwards look like one still starting up.
  const double grace = graceNow();
  ++attempt_;
  stopped_ = true;
  streaming_ = false;
  setLinked(false);
  stopScanning();
  if (peripheral_) {
    if (grace > 0) {
      logLine("letting the meter finish starting up: dropping the link in " + NumberText::fixed(grace, 1) + " s");
      // Noted so that the destructor can end the link if the object goes before the delay is over.
      // The work takes its own copy of the identifier because peripheral_ is cleared below.
      pendingCancel_ = peripheral_;
      after(grace, [this, id = *peripheral_] {
        central_->cancelConnection(id);
        if (pendingCancel_ == id) pendingCancel_.reset();
      });
    } else {
      central_->cancelConnection(*peripheral_);
    }
  }
  // From here on, late events from the meter are ignored, except its drop, which the stopped flag
  // lets through to the trace.
  peripheral_.reset();
  setStatus("GPS: off");
}

}  // namespace vantrel

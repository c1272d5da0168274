/*
 * Runs one central's scanning, links and characteristic traffic over Qt Bluetooth, telling a
 * delegate what happens and keeping a locked mirror of the state. start() comes first: it makes
 * the rescan timer and finds the adapter state that scan() depends on. A peripheral then goes from
 * connect through service and characteristic discovery to reads, writes and subscriptions,
 * addressed by text keys. Qt's signals bring the answers, which are matched against the link's
 * pending operations. Those signal handlers hold raw pointers to a Link, so its signals are cut
 * before it is destroyed.
 */
#include "bluetooth/BluetoothRadio.h"

#include <QBluetoothAddress>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLowEnergyConnectionParameters>

#include <algorithm>

#include "bluetooth/BluetoothMapping.h"

namespace vantrel {
namespace {

constexpr int rescanMilliseconds = 1000;
// Bounds a blocking call on the central's thread, which handles nothing else while it waits.
constexpr int blueZAnswerMilliseconds = 2000;
constexpr int lowLatencyAnswerMilliseconds = 2000;
constexpr int supervisionMilliseconds = 2000;

const char* const serviceDomain = "QLowEnergyService";

BluetoothError serviceError(QLowEnergyService::ServiceError error, const char* description) {
  return {description, serviceDomain, static_cast<int>(error)};
}

}  // namespace

BluetoothRadio::BluetoothRadio(BluetoothCentral::Delegate& delegate, Mirror& mirror)
    : delegate_(delegate), mirror_(mirror) {}

BluetoothRadio::~BluetoothRadio() {
  // The central is going: nothing that Qt reports while its objects go down reaches the driver.
  closing_ = true;
  // Signals are cut before the controller is deleted, since its handlers point into the Link. The
  // service objects are children of the controller and go with it.
  for (auto& [id, link] : links_) {
    for (auto* service : link->serviceObjects) QObject::disconnect(service, nullptr, this, nullptr);
    QObject::disconnect(link->controller, nullptr, this, nullptr);
    delete link->controller;
  }
  links_.clear();
  if (agent_) {
    QObject::disconnect(agent_, nullptr, this, nullptr);
    delete agent_;
  }
  delete adapter_;
}

// MARK: the radio's state

void BluetoothRadio::start() {
  rescan_ = new QTimer(this);
  rescan_->setSingleShot(true);
  rescan_->setInterval(rescanMilliseconds);
  // Both conditions are checked again when the timer fires, because the scan may have been stopped
  // or the adapter switched off during the second of waiting.
  QObject::connect(rescan_, &QTimer::timeout, this, [this] {
    if (wantScan_ && state_ == BluetoothState::poweredOn) startScanning();
  });

  adapter_ = new QBluetoothLocalDevice(this);
  QObject::connect(adapter_, &QBluetoothLocalDevice::hostModeStateChanged, this,
                   [this](QBluetoothLocalDevice::HostMode mode) { report(BluetoothMapping::adapterState(true, mode)); });
  if (adapter_->isValid()) {
    report(BluetoothMapping::adapterState(true, adapter_->hostMode()));
  } else {
    // An invalid adapter has two explanations: BlueZ could not be asked, and the refusal says why,
    // or it answered but offers no adapter, which is `unsupported`.
    report(blueZRefusal().value_or(BluetoothState::unsupported));
  }
}

std::optional<BluetoothState> BluetoothRadio::blueZRefusal() const {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return BluetoothState::unsupported;
  const QDBusMessage question = QDBusMessage::createMethodCall(
      QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
      QStringLiteral("GetManagedObjects"));
  // What the answer contains does not matter, just that one came. A call that times out also comes
  // back as an error message, so it counts as a refusal.
  const QDBusMessage answer = bus.call(question, QDBus::Block, blueZAnswerMilliseconds);
  if (answer.type() == QDBusMessage::ErrorMessage) return BluetoothMapping::busErrorState(answer.errorName());
  return std::nullopt;
}

void BluetoothRadio::report(BluetoothState state) {
  {
    // The lock is held for this block alone. The delegate is called after it is released, so a
    // driver that reads the mirrored state from inside stateChanged finds the new value and does
    // not deadlock.
    std::lock_guard guard(mirror_.lock);
    mirror_.state = state;
  }
  if (state != BluetoothState::poweredOn) {
    // An adapter that is not on scans no more: the driver scans again once it is.
    wantScan_ = false;
    if (rescan_) rescan_->stop();
    if (agent_ && agent_->isActive()) agent_->stop();
    setScanning(false);
  }
  // A repeated state is not announced twice. `reported_` lets the very first report through even
  // if it equals the initial `unknown`.
  if (reported_ && state == state_) return;
  state_ = state;
  reported_ = true;
  if (!closing_) delegate_.stateChanged(state);
}

// MARK: scanning

void BluetoothRadio::scan(int request) {
  // The number is taken before anything else, because setScanning compares it with the mirror's to
  // decide whether its result still counts.
  scanRequest_ = request;
  if (state_ != BluetoothState::poweredOn) {
    setScanning(false);
    return;
  }
  wantScan_ = true;
  // The agent is made on the first scan and kept for later ones, so its signals are connected once
  // and a device is not heard twice.
  if (!agent_) {
    agent_ = new QBluetoothDeviceDiscoveryAgent(this);
    agent_->setLowEnergyDiscoveryTimeout(0);  // until stopped
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &BluetoothRadio::heard);
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                     [this](const QBluetoothDeviceInfo& device, QBluetoothDeviceInfo::Fields) { heard(device); });
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, &BluetoothRadio::scanFailed);
    // A scan that ends on its own is started again: the driver listens without end.
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::finished, this, [this] {
      // The restart goes through the timer rather than straight back to the agent, so scans that
      // end at once do not follow each other without a pause.
      if (wantScan_) rescan_->start();
    });
  }
  startScanning();
  setScanning(true);
}

void BluetoothRadio::startScanning() {
  // Reached from scan() and from the rescan timer, so the agent may already be running; it is then
  // left as it is.
  if (!agent_->isActive()) agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void BluetoothRadio::stopScan(int request) {
  scanRequest_ = request;
  // Cleared before the agent is stopped, so that a `finished` signal caused by the stop does not
  // set the rescan timer going.
  wantScan_ = false;
  if (rescan_) rescan_->stop();
  if (agent_ && agent_->isActive()) agent_->stop();
  setScanning(false);
}

void BluetoothRadio::setScanning(bool scanning) {
  std::lock_guard guard(mirror_.lock);
  // If the driver has already queued request 8 while this thread still works on 7, the numbers
  // differ and the finding for 7 is dropped; request 8 will write its own.
  if (mirror_.scanRequest == scanRequest_) mirror_.scanning = scanning;
}

void BluetoothRadio::scanFailed(QBluetoothDeviceDiscoveryAgent::Error error) {
  // The causes are tried in order: an error that itself tells the radio's state, then BlueZ
  // refusing to answer, and last a passing failure worth a retry. The first two go through
  // report(), which drops the wish to scan, so they set no rescan.
  if (const auto state = BluetoothMapping::scanErrorState(error)) {
    report(*state);
    return;
  }
  if (const auto refusal = blueZRefusal()) {
    report(*refusal);
    return;
  }
  if (closing_ || !wantScan_) return;
  delegate_.note("Bluetooth scan failed - " + agent_->errorString().toStdString() + "; scanning again in 1 s");
  rescan_->start();
}

void BluetoothRadio::heard(const QBluetoothDeviceInfo& device) {
  // Drops devices that offer classic Bluetooth alone. The comparison is with that exact value, so
  // dual-mode devices and those of unknown configuration pass.
  if (device.coreConfigurations() == QBluetoothDeviceInfo::BaseRateCoreConfiguration) return;
  const BluetoothAdvertisement advertisement = BluetoothMapping::advertisement(device);
  const std::string& id = advertisement.peripheral.id;
  {
    std::lock_guard guard(mirror_.lock);
    // The lookup creates the entry, so a nameless device is still listed as heard. A name once
    // known is not wiped by a later advertisement without one.
    auto& name = mirror_.names[id];
    if (advertisement.peripheral.name) name = advertisement.peripheral.name;
  }
  // Kept even when no scan is wanted any more, because connect() prefers this full record to one
  // made from the bare address.
  devices_.insert_or_assign(id, device);
  if (wantScan_ && !closing_) delegate_.discovered(advertisement);
}

// MARK: links

BluetoothRadio::Link* BluetoothRadio::link(const std::string& id) const {
  // The pointer stays good until endLink erases the entry, so it must be looked up again for a
  // later request.
  const auto found = links_.find(id);
  return found == links_.end() ? nullptr : found->second.get();
}

void BluetoothRadio::setLinkState(const Link& link, PeripheralState state) {
  std::lock_guard guard(mirror_.lock);
  auto& mirrored = mirror_.links[link.id];
  // The same rule as for scans: if a connect carries number 5 and the driver has since asked to
  // cancel with 6, "connected" for 5 is not written. The lookup creates an entry when the
  // peripheral has none.
  if (mirrored.request == link.request) mirrored.state = state;
}

void BluetoothRadio::connect(const std::string& id, bool lowLatency, int request) {
  // A new connect replaces whatever link there was, without a word about the old one.
  endLink(id);
  QBluetoothDeviceInfo device;
  if (const auto heard = devices_.find(id); heard != devices_.end()) {
    device = heard->second;
  } else {
    // A peripheral not heard by this radio can still be connected by its address. It is marked as
    // low energy by hand, since no advertisement has said so.
    device = QBluetoothDeviceInfo(QBluetoothAddress(QString::fromStdString(id)), QString(), 0);
    device.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  }
  // Held by pointer because the signal handlers keep the Link's address, which must not change
  // while the link lives.
  auto made = std::make_unique<Link>();
  made->id = id;
  made->request = request;
  made->lowLatency = lowLatency;
  made->controller = QLowEnergyController::createCentral(device, this);
  Link& link = *made;
  links_[id] = std::move(made);
  // The link is stored, wired and marked as connecting before the controller starts, so a signal
  // sent from within connectToDevice already finds everything in place.
  wire(link);
  setLinkState(link, PeripheralState::connecting);
  link.controller->connectToDevice();
}

void BluetoothRadio::wire(Link& link) {
  Link* const l = &link;
  QLowEnergyController* const controller = link.controller;
  QObject::connect(controller, &QLowEnergyController::connected, this, [this, l] { linkUp(*l); });
  QObject::connect(controller, &QLowEnergyController::disconnected, this, [this, l] { linkDown(*l); });
  QObject::connect(controller, &QLowEnergyController::errorOccurred, this,
                   [this, l, controller](QLowEnergyController::Error error) {
                     // Before the link is up an error ends the attempt. Afterwards it is just
                     // remembered, and linkDown hands it on when the controller reports the
                     // disconnection.
                     if (!l->up) {
                       linkFailed(*l, controller->errorString());
                     } else {
                       l->error = BluetoothMapping::linkError(error, controller->errorString());
                     }
                   });
  QObject::connect(controller, &QLowEnergyController::discoveryFinished, this, [this, l] { servicesFound(*l); });
}

void BluetoothRadio::linkUp(Link& link) {
  link.up = true;
  setLinkState(link, PeripheralState::connected);
  if (!closing_) delegate_.connected(link.id);
  // The driver is told of the connection first and does not wait for the faster interval; a
  // refusal is noted but the link stays up.
  if (link.lowLatency) askForLowLatency(link);
}

void BluetoothRadio::linkFailed(Link& link, const QString& description) {
  // Copied out first: endLink destroys the Link, and passing it `link.id` itself would leave it
  // with a reference into freed memory.
  const std::string id = link.id;
  const bool cancelled = link.cancelled;
  endLink(id);
  // A connect the driver cancelled is no failure to it, so nothing is said.
  if (!cancelled && !closing_) delegate_.connectFailed(id, BluetoothMapping::connectError(description));
}

void BluetoothRadio::linkDown(Link& link) {
  // Qt may report a disconnection for a link that never came up; to the driver that is a failed
  // connect, not a lost link.
  if (!link.up) {
    linkFailed(link, QStringLiteral("the meter did not take the connection"));
    return;
  }
  const std::string id = link.id;
  // A disconnection the driver asked for is reported without an error, even if Qt raised one on
  // the way down.
  const std::optional<BluetoothError> error = link.cancelled ? std::nullopt : link.error;
  endLink(id);
  if (!closing_) delegate_.disconnected(id, error);
}

// The one way a link is taken down while the radio lives. It tells the delegate nothing; callers
// do that afterwards if there is something to say. An unknown identifier is ignored.
void BluetoothRadio::endLink(const std::string& id) {
  const auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = *found->second;
  for (auto* service : link.serviceObjects) QObject::disconnect(service, nullptr, this, nullptr);
  QObject::disconnect(link.controller, nullptr, this, nullptr);
  // Going down takes the link with it; later, because this may run inside one of its signals.
  link.controller->deleteLater();
  // Must come before the erase, which destroys `link`. When a newer connect replaces this link,
  // the mirror already carries the newer number and this "disconnected" is not written over it.
  setLinkState(link, PeripheralState::disconnected);
  links_.erase(found);
}

void BluetoothRadio::cancelConnection(const std::string& id, int request) {
  Link* const l = link(id);
  // With no link left there is nothing to take down, but the mirror may still show the driver's
  // request in progress, so it is settled here under the same number check.
  if (!l) {
    std::lock_guard guard(mirror_.lock);
    auto& mirrored = mirror_.links[id];
    if (mirrored.request == request) mirrored.state = PeripheralState::disconnected;
    return;
  }
  // The link takes over the cancel's number; with the connect's older one its later state changes
  // would no longer match the mirror.
  l->request = request;
  l->cancelled = true;
  if (!l->up) {
    endLink(id);  // a connect under way simply ends
    return;
  }
  setLinkState(*l, PeripheralState::disconnecting);
  // The rest happens in linkDown, once the controller reports the disconnection.
  l->controller->disconnectFromDevice();
}

void BluetoothRadio::askForLowLatency(Link& link) {
  Link* const l = &link;
  link.lowLatencyWait.setSingleShot(true);
  link.lowLatencyWait.setInterval(lowLatencyAnswerMilliseconds);
  // Used for both ways of not getting the interval: no answer within 2 s, or an answer slower than
  // 15 ms. An interval within the range passes without a note.
  const auto refused = [this] {
    if (!closing_) delegate_.note("BlueZ did not take the 7.5-15 ms connection interval - the link keeps its default");
  };
  QObject::connect(&link.lowLatencyWait, &QTimer::timeout, this, refused);
  QObject::connect(link.controller, &QLowEnergyController::connectionUpdated, this,
                   [l, refused](const QLowEnergyConnectionParameters& parameters) {
                     // Only the first update inside the waiting time is judged. After a time-out
                     // or an earlier answer the timer is idle, so later updates cause no second
                     // note.
                     if (!l->lowLatencyWait.isActive()) return;
                     l->lowLatencyWait.stop();
                     if (!BluetoothMapping::isLowLatency(parameters)) refused();
                   });
  QLowEnergyConnectionParameters parameters;
  parameters.setIntervalRange(BluetoothMapping::lowLatencyMinimum, BluetoothMapping::lowLatencyMaximum);
  // A latency of 0 means the peripheral may not skip connection events, which would undo the gain
  // of a short interval.
  parameters.setLatency(0);
  parameters.setSupervisionTimeout(supervisionMilliseconds);
  // Started before the request, so an answer that comes at once finds the timer running and is not
  // taken for a late one.
  link.lowLatencyWait.start();
  link.controller->requestConnectionUpdate(parameters);
}

// MARK: services and characteristics

void BluetoothRadio::discoverServices(const std::string& id) {
  if (Link* const l = link(id)) l->controller->discoverServices();
}

void BluetoothRadio::servicesFound(Link& link) {
  std::vector<std::string> keys;
  for (const QBluetoothUuid& uuid : link.controller->services()) {
    std::string key = BluetoothMapping::uuidText(uuid);
    // The driver knows a service by its text key alone; the UUID is kept here to find the service
    // again in discoverCharacteristics.
    link.services.insert_or_assign(key, uuid);
    keys.push_back(std::move(key));
  }
  if (!closing_) delegate_.servicesDiscovered(link.id, keys);
}

void BluetoothRadio::discoverCharacteristics(const std::string& id, const std::string& serviceKey) {
  Link* const l = link(id);
  if (!l) return;
  const auto uuid = l->services.find(serviceKey);
  QLowEnergyService* const service =
      uuid == l->services.end() ? nullptr : l->controller->createServiceObject(uuid->second, l->controller);
  // A service that is unknown or cannot be opened is still answered, with an empty list, so the
  // driver does not wait for it.
  if (!service) {
    delegate_.characteristicsDiscovered(id, serviceKey, {});
    return;
  }
  l->serviceObjects.push_back(service);
  // Marks the service as owing an answer. Either detailsFound or serviceFailed removes the mark,
  // and the one that does so reports to the driver.
  l->awaitingDetails.push_back(service);
  wire(*l, service, serviceKey);
  // Values are not read on the way: a read of the handshake characteristic is the driver's step.
  service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
}

void BluetoothRadio::wire(Link& link, QLowEnergyService* service, const std::string& serviceKey) {
  Link* const l = &link;
  QObject::connect(service, &QLowEnergyService::stateChanged, this,
                   [this, l, service, serviceKey](QLowEnergyService::ServiceState state) {
                     if (state == QLowEnergyService::RemoteServiceDiscovered) detailsFound(*l, service, serviceKey);
                   });
  QObject::connect(service, &QLowEnergyService::errorOccurred, this,
                   [this, l, service, serviceKey](QLowEnergyService::ServiceError error) {
                     serviceFailed(*l, service, serviceKey, error);
                   });
  QObject::connect(service, &QLowEnergyService::characteristicRead, this,
                   [this, l](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                     const std::string key = BluetoothMapping::uuidText(c.uuid());
                     // The answered read leaves the pending list, so a later read error is not
                     // blamed on it.
                     finish(*l, Operation::Kind::read, key);
                     if (!closing_) {
                       delegate_.valueUpdated(l->id, characteristic(*l, key), BluetoothMapping::bytes(value),
                                              ValueKind::read, std::nullopt);
                     }
                   });
  QObject::connect(service, &QLowEnergyService::characteristicChanged, this,
                   [this, l](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                     // A notification answers no request, so the pending list is left alone.
                     const std::string key = BluetoothMapping::uuidText(c.uuid());
                     if (!closing_) {
                       delegate_.valueUpdated(l->id, characteristic(*l, key), BluetoothMapping::bytes(value),
                                              ValueKind::notification, std::nullopt);
                     }
                   });
  QObject::connect(service, &QLowEnergyService::characteristicWritten, this,
                   [this, l](const QLowEnergyCharacteristic& c, const QByteArray&) {
                     const std::string key = BluetoothMapping::uuidText(c.uuid());
                     // The signal does not say how the value was written; the pending entry
                     // remembers whether a response was asked for.
                     const auto done = finish(*l, Operation::Kind::write, key);
                     // A write without a response has no outcome to report.
                     if (done && done->withResponse && !closing_) {
                       delegate_.valueWritten(l->id, characteristic(*l, key), std::nullopt);
                     }
                   });
  QObject::connect(service, &QLowEnergyService::descriptorWritten, this,
                   [this, l](const QLowEnergyDescriptor& descriptor, const QByteArray& value) {
                     descriptorWritten(*l, descriptor, value);
                   });
}

void BluetoothRadio::detailsFound(Link& link, QLowEnergyService* service, const std::string& serviceKey) {
  // Without the mark this service has already been answered, and a second report would upset the
  // driver's count.
  if (std::erase(link.awaitingDetails, service) == 0) return;
  std::vector<BluetoothCharacteristic> found;
  for (const QLowEnergyCharacteristic& c : service->characteristics()) {
    const std::string key = BluetoothMapping::uuidText(c.uuid());
    // The service object is kept beside the characteristic, because reads and writes must go
    // through the service it belongs to.
    link.characteristics.insert_or_assign(key, Characteristic{service, c});
    found.push_back(characteristic(link, key));
  }
  if (!closing_) delegate_.characteristicsDiscovered(link.id, serviceKey, found);
}

void BluetoothRadio::serviceFailed(Link& link, QLowEnergyService* service, const std::string& serviceKey,
                                   QLowEnergyService::ServiceError error) {
  if (closing_) return;
  const std::string& id = link.id;
  // Qt's error does not name the characteristic, so the oldest pending operation of that kind on
  // the link is taken as the failed one. With read A, write B and read C pending, a read error is
  // reported for A, and B and C stay.
  switch (error) {
    case QLowEnergyService::CharacteristicReadError:
      if (const auto op = finish(link, Operation::Kind::read, std::nullopt)) {
        delegate_.valueUpdated(id, characteristic(link, op->key), std::nullopt, ValueKind::read,
                               serviceError(error, "the meter refused the read"));
      }
      return;
    case QLowEnergyService::CharacteristicWriteError:
      if (const auto op = finish(link, Operation::Kind::write, std::nullopt)) {
        delegate_.valueWritten(id, characteristic(link, op->key), serviceError(error, "the meter refused the write"));
      }
      return;
    case QLowEnergyService::DescriptorWriteError:
      if (const auto op = finish(link, Operation::Kind::subscribe, std::nullopt)) {
        delegate_.notificationStateChanged(id, characteristic(link, op->key),
                                           serviceError(error, "the meter refused the subscription"));
      }
      return;
    default:
      // A service whose details could not be read is reported without characteristics, so the
      // driver's count of services still comes out.
      if (std::erase(link.awaitingDetails, service) > 0) delegate_.characteristicsDiscovered(id, serviceKey, {});
      return;
  }
}

void BluetoothRadio::descriptorWritten(Link& link, const QLowEnergyDescriptor& descriptor, const QByteArray& value) {
  // The signal carries just the descriptor, so its characteristic is found by comparing
  // configuration descriptors. A descriptor that belongs to none of them is ignored.
  for (const auto& [key, found] : link.characteristics) {
    if (found.characteristic.clientCharacteristicConfiguration() != descriptor) continue;
    finish(link, Operation::Kind::subscribe, key);
    // Any value other than "disable" counts as on, which covers notifications and indications
    // alike.
    link.notifying[key] = value != QLowEnergyCharacteristic::CCCDDisable;
    if (!closing_) delegate_.notificationStateChanged(link.id, characteristic(link, key), std::nullopt);
    return;
  }
}

BluetoothCharacteristic BluetoothRadio::characteristic(const Link& link, const std::string& key) const {
  // A key the link does not know still gives a result, with the key set and the other fields at
  // their defaults, so error reports can name it.
  BluetoothCharacteristic result{key};
  if (const auto c = link.characteristics.find(key); c != link.characteristics.end()) {
    result.properties = BluetoothMapping::properties(c->second.characteristic.properties());
  }
  if (const auto on = link.notifying.find(key); on != link.notifying.end()) result.notifying = on->second;
  return result;
}

const BluetoothRadio::Characteristic* BluetoothRadio::found(const std::string& id, const std::string& key) const {
  const Link* const l = link(id);
  // A missing link and an undiscovered characteristic look the same to the callers: subscribe,
  // read and write then do nothing and report nothing.
  if (!l) return nullptr;
  const auto c = l->characteristics.find(key);
  return c == l->characteristics.end() ? nullptr : &c->second;
}

std::optional<BluetoothRadio::Operation> BluetoothRadio::finish(Link& link, Operation::Kind kind,
                                                                const std::optional<std::string>& key) {
  // The search runs from the oldest entry. With a key it finds that characteristic's operation;
  // without one it takes the first of the kind.
  const auto match = std::ranges::find_if(
      link.pending, [&](const Operation& op) { return op.kind == kind && (!key || op.key == *key); });
  if (match == link.pending.end()) return std::nullopt;
  // Copied before the erase, which would leave `match` pointing at nothing.
  Operation done = *match;
  link.pending.erase(match);
  return done;
}

// MARK: reads, writes and subscriptions

void BluetoothRadio::subscribe(const std::string& id, const std::string& key) {
  const Characteristic* const c = found(id, key);
  if (!c) return;
  // Cannot be null here, since found() has just gone through the same link.
  Link& l = *link(id);
  const QLowEnergyDescriptor configuration = c->characteristic.clientCharacteristicConfiguration();
  // Without a configuration descriptor there is nothing to write, so the refusal is reported
  // directly and no operation is left pending.
  if (!configuration.isValid()) {
    delegate_.notificationStateChanged(
        id, characteristic(l, key),
        BluetoothError{"the characteristic cannot notify", serviceDomain, QLowEnergyService::DescriptorWriteError});
    return;
  }
  // Notifications are preferred when a characteristic offers both; otherwise indications are asked
  // for.
  const bool notifies = c->characteristic.properties().testFlag(QLowEnergyCharacteristic::Notify);
  // Listed before the write is sent, so an error raised from within the call finds its operation.
  // read() and write() keep the same order.
  l.pending.push_back({Operation::Kind::subscribe, key});
  c->service->writeDescriptor(configuration, notifies ? QLowEnergyCharacteristic::CCCDEnableNotification
                                                      : QLowEnergyCharacteristic::CCCDEnableIndication);
}

void BluetoothRadio::read(const std::string& id, const std::string& key) {
  const Characteristic* const c = found(id, key);
  if (!c) return;
  link(id)->pending.push_back({Operation::Kind::read, key});
  c->service->readCharacteristic(c->characteristic);
}

void BluetoothRadio::write(const std::string& id, const std::string& key, const Bytes& value, bool withResponse) {
  const Characteristic* const c = found(id, key);
  if (!c) return;
  // `withResponse` is stored with the operation, because the characteristicWritten handler needs
  // it to decide whether the driver is told.
  link(id)->pending.push_back({Operation::Kind::write, key, withResponse});
  c->service->writeCharacteristic(c->characteristic, BluetoothMapping::byteArray(value),
                                  withResponse ? QLowEnergyService::WriteWithResponse
                                               : QLowEnergyService::WriteWithoutResponse);
}

}  // namespace vantrel

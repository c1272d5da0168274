/*
 * Callers and the radio meet here through a locked mirror and a queue. Scans and connections first
 * write the expected state and a fresh request number into the mirror, then queue the work with
 * that same number for the radio's thread. Queries read the mirror alone, while discovery,
 * subscriptions, reads and writes are only queued. The destructor uses the same queue to end the
 * radio after the work already waiting.
 */
#include "bluetooth/QtBluetoothCentral.h"

#include <QMetaObject>

namespace vantrel {

QtBluetoothCentral::QtBluetoothCentral(Delegate& delegate) : radio_(new BluetoothRadio(delegate, mirror_)) {
  thread_.setObjectName(QStringLiteral("bluetooth"));
  radio_->moveToThread(&thread_);
  thread_.start();
  // The radio has already moved, so this runs on the new thread; Qt keeps the queued work until
  // that thread's event loop picks it up.
  onRadio([radio = radio_] { radio->start(); });
}

QtBluetoothCentral::~QtBluetoothCentral() {
  // Work queued before this runs first; the radio then goes on its own thread, which ends.
  QMetaObject::invokeMethod(
      radio_,
      [radio = radio_, thread = &thread_] {
        delete radio;
        thread->quit();
      },
      Qt::QueuedConnection);
  // The mirror and the thread object are members and go next, so the thread must have ended:
  // destroying a QThread that still runs aborts the program.
  thread_.wait();
}

std::unique_ptr<BluetoothCentral> QtBluetoothCentral::make(Delegate& delegate) {
  return std::make_unique<QtBluetoothCentral>(delegate);
}

template <class Work>
void QtBluetoothCentral::onRadio(Work work) {
  // Queued even when the caller is on the radio's thread, so work keeps the order of the calls.
  QMetaObject::invokeMethod(radio_, std::move(work), Qt::QueuedConnection);
}

int QtBluetoothCentral::nextRequest() { return ++mirror_.requests; }

BluetoothState QtBluetoothCentral::state() const {
  std::lock_guard guard(mirror_.lock);
  return mirror_.state;
}

void QtBluetoothCentral::scan() {
  int request = 0;
  {
    std::lock_guard guard(mirror_.lock);
    request = mirror_.scanRequest = nextRequest();
    // A scan shows as running at once only with the radio powered on, yet the request is queued
    // either way.
    mirror_.scanning = mirror_.state == BluetoothState::poweredOn;
  }
  onRadio([radio = radio_, request] { radio->scan(request); });
}

void QtBluetoothCentral::stopScan() {
  int request = 0;
  {
    std::lock_guard guard(mirror_.lock);
    request = mirror_.scanRequest = nextRequest();
    mirror_.scanning = false;
  }
  onRadio([radio = radio_, request] { radio->stopScan(request); });
}

bool QtBluetoothCentral::isScanning() const {
  std::lock_guard guard(mirror_.lock);
  return mirror_.scanning;
}

std::optional<BluetoothPeripheral> QtBluetoothCentral::retrieve(const std::string& id) const {
  std::lock_guard guard(mirror_.lock);
  const auto found = mirror_.names.find(id);
  if (found == mirror_.names.end()) return std::nullopt;
  return BluetoothPeripheral{id, found->second};
}

PeripheralState QtBluetoothCentral::peripheralState(const std::string& id) const {
  std::lock_guard guard(mirror_.lock);
  const auto found = mirror_.links.find(id);
  return found == mirror_.links.end() ? PeripheralState::disconnected : found->second.state;
}

void QtBluetoothCentral::connect(const std::string& id, bool lowLatency) {
  int request = 0;
  {
    std::lock_guard guard(mirror_.lock);
    request = nextRequest();
    // Replaces whatever the link held before. If the last number was 4, this link becomes
    // connecting under 5, and a cancel right after makes it disconnecting under 6.
    mirror_.links[id] = {PeripheralState::connecting, request};
  }
  onRadio([radio = radio_, id, lowLatency, request] { radio->connect(id, lowLatency, request); });
}

void QtBluetoothCentral::cancelConnection(const std::string& id) {
  int request = 0;
  {
    std::lock_guard guard(mirror_.lock);
    request = nextRequest();
    auto& link = mirror_.links[id];
    // A link already disconnected keeps that state, but still takes the new number below.
    if (link.state != PeripheralState::disconnected) link.state = PeripheralState::disconnecting;
    link.request = request;
  }
  onRadio([radio = radio_, id, request] { radio->cancelConnection(id, request); });
}

void QtBluetoothCentral::discoverServices(const std::string& id) {
  onRadio([radio = radio_, id] { radio->discoverServices(id); });
}

void QtBluetoothCentral::discoverCharacteristics(const std::string& id, const std::string& service) {
  onRadio([radio = radio_, id, service] { radio->discoverCharacteristics(id, service); });
}

void QtBluetoothCentral::subscribe(const std::string& id, const std::string& characteristic) {
  onRadio([radio = radio_, id, characteristic] { radio->subscribe(id, characteristic); });
}

void QtBluetoothCentral::read(const std::string& id, const std::string& characteristic) {
  onRadio([radio = radio_, id, characteristic] { radio->read(id, characteristic); });
}

void QtBluetoothCentral::write(const std::string& id, const std::string& characteristic, const Bytes& value,
                               bool withResponse) {
  // Captured by copy, since the caller's references may be gone when the work runs.
  onRadio([radio = radio_, id, characteristic, value, withResponse] {
    radio->write(id, characteristic, value, withResponse);
  });
}

}  // namespace vantrel

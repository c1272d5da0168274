/*
 * Passes raw CAN frames and status events from a cable to the callbacks of its user, whichever
 * thread they come from. start() opens either a tap through the engine or a serial cable of its
 * own, then arms a check for a silent bus. The handlers given to the cable reach only the Shared
 * block, through weak pointers, so one that fires late finds nothing to call. Its ended flag
 * closes the stream for good, and release() undoes whatever start() opened.
 */
#include "engine/OpenportCANSource.h"

#include <atomic>
#include <utility>

#include "engine/LoggerEngine.h"
#include "link/OpenPort.h"
#include "platform/Error.h"
#include "platform/SerialQueue.h"

namespace vantrel {
namespace {

constexpr int cableBaud = 115200;

}  // namespace

/// The callbacks and counts that the cable's reader thread and the silence check reach.
struct OpenportCANSource::Shared {
  // Guards the two callbacks and ended. It is apart from the source's own lock_, which guards the
  // cable objects.
  mutable std::mutex lock;
  FrameCallback onFrame;
  EventCallback onEvent;
  /// Listening has ended (stopped, the cable gone, the tap failed): nothing more is passed on.
  bool ended = false;
  // Atomic because the silence check and framesSeen() read it without the lock while frames are
  // being counted.
  std::atomic<std::int64_t> framesSeen = 0;
  std::uint64_t lastResyncs = 0;  // only on the frame thread

  // The callback is copied under the lock and called after it, so it may replace itself or stop
  // the source without a deadlock. A frame counts even when no callback is set.
  void frame(const CANFrame& frame) {
    FrameCallback callback;
    {
      std::lock_guard guard(lock);
      if (ended) return;
      callback = onFrame;
    }
    framesSeen.fetch_add(1);
    if (callback) callback(frame);
  }

  /// Sends `event` unless listening has ended; `ending` ends it.
  void send(const CANSourceEvent& event, bool ending = false) {
    // The test and the setting of ended share one hold of the lock, so of two ending events that
    // race only the first is sent.
    EventCallback callback;
    {
      std::lock_guard guard(lock);
      if (ended) return;
      ended = ending;
      callback = onEvent;
    }
    if (callback) callback(event);
  }
};

OpenportCANSource::OpenportCANSource(std::string path, int bitrate, Delay delay)
    : bitrate_(bitrate),
      path_(std::move(path)),
      isTap_(false),
      delay_(std::move(delay)),
      shared_(std::make_shared<Shared>()) {}

OpenportCANSource::OpenportCANSource(std::weak_ptr<LoggerEngine> engine, Delay delay)
    : bitrate_(tapBitrate),
      isTap_(true),
      engine_(std::move(engine)),
      delay_(std::move(delay)),
      shared_(std::make_shared<Shared>()) {}

// ended is set before anything is closed, so closing the cable cannot send a last event to a user
// who is letting the source go.
OpenportCANSource::~OpenportCANSource() {
  {
    std::lock_guard guard(shared_->lock);
    shared_->ended = true;
  }
  release();
}

SerialPort::OpenportCandidates OpenportCANSource::candidates() { return SerialPort::openportCandidates(); }

std::int64_t OpenportCANSource::framesSeen() const { return shared_->framesSeen.load(); }

CANSource::FrameCallback OpenportCANSource::onFrame() const {
  std::lock_guard guard(shared_->lock);
  return shared_->onFrame;
}

// Holds from the next frame on; a frame that has already copied the old callback still calls that
// one.
void OpenportCANSource::setOnFrame(FrameCallback callback) {
  std::lock_guard guard(shared_->lock);
  shared_->onFrame = std::move(callback);
}

CANSource::EventCallback OpenportCANSource::onEvent() const {
  std::lock_guard guard(shared_->lock);
  return shared_->onEvent;
}

void OpenportCANSource::setOnEvent(EventCallback callback) {
  std::lock_guard guard(shared_->lock);
  shared_->onEvent = std::move(callback);
}

// A tap whose engine has gone has neither firmware nor path, so it reads "openport ? at ?".
std::string OpenportCANSource::description() const {
  if (isTap_ && !engine_.expired()) return "openport (shared with the logger)";
  std::lock_guard guard(lock_);
  return "openport " + (firmware_.empty() ? std::string("?") : firmware_) + " at " + path_.value_or("?");
}

void OpenportCANSource::start() {
  if (isTap_) {
    const std::shared_ptr<LoggerEngine> engine = engine_.lock();
    if (!engine) throw Error("the logger has ended, so there is no cable to listen on");
    startTap(engine);
  } else {
    startOwnCable();
  }
  // Reached only when the start above did not throw, so a failed start leaves no check behind.
  startSilenceCheck();
}

void OpenportCANSource::startTap(const std::shared_ptr<LoggerEngine>& engine) {
  // The tap's outcome arrives on the logger thread; only an open tap is reported as listening.
  engine->openTap([weak = std::weak_ptr(shared_)](const CANFrame& frame) {
    if (const auto shared = weak.lock()) shared->frame(frame);
  },
                  [weak = std::weak_ptr(shared_)](const std::optional<Error>& failure) {
                    const auto shared = weak.lock();
                    if (!shared) return;
                    if (!failure) {
                      shared->send(CANSourceEvent::info("raw CAN tapped on the logger's cable, listening"));
                      return;
                    }
                    // The reason goes first, because the ending event after it shuts out
                    // everything later.
                    shared->send(CANSourceEvent::info(std::string("CAN tap failed: ") + failure->what()));
                    shared->send(CANSourceEvent::ended("CAN tap failed"), true);
                  });
  // Set only once the engine has taken the request; when openTap() throws, release() has no tap to
  // close.
  std::lock_guard guard(lock_);
  tapRequested_ = true;
}

// Works on local pointers and hands them to the fields only after the channel is open, so a failed
// start leaves the source holding no cable.
void OpenportCANSource::startOwnCable() {
  auto link = std::make_shared<SerialPort>(*path_, cableBaud);
  auto port = std::make_shared<OpenPort>(link);
  // The cable is captured as a plain pointer: a shared one inside the cable's own callback would
  // make it own itself and never be freed.
  port->setOnRawFrame([weak = std::weak_ptr(shared_), cable = port.get()](const CANFrame& frame) {
    // The cable is alive while its own callback runs.
    const auto shared = weak.lock();
    if (!shared) return;
    shared->frame(frame);
    // The cable keeps a running total, so an event is sent only when it has moved, and carries the
    // total: from 1 to 3 it says 3, not 2.
    const std::uint64_t resyncs = cable->resyncs();
    if (resyncs != shared->lastResyncs) {
      shared->lastResyncs = resyncs;
      shared->send(CANSourceEvent::resync(static_cast<std::int64_t>(resyncs)));
    }
  });
  // The cable watches the link's end too: it fails its waiting command at once.
  link->setOnEnded([weak = std::weak_ptr(shared_), cableEnded = link->onEnded()] {
    // Setting a handler replaces the one before it, so the earlier handler is captured and called
    // first.
    if (cableEnded) cableEnded();
    if (const auto shared = weak.lock()) shared->send(CANSourceEvent::ended("cable disconnected"), true);
  });
  try {
    port->handshake();
    port->openTap(bitrate_);
  } catch (...) {
    link->close();
    throw;
  }
  const std::string firmware = port->firmware();
  {
    std::lock_guard guard(lock_);
    link_ = std::move(link);
    port_ = std::move(port);
    firmware_ = firmware;
  }
  shared_->send(CANSourceEvent::info("openport " + firmware + ": raw CAN at " + std::to_string(bitrate_) +
                                     " bit/s, listening"));
}

void OpenportCANSource::startSilenceCheck() {
  // Goes through send(), so a check that comes due after listening has ended says nothing.
  auto check = [weak = std::weak_ptr(shared_), bitrate = bitrate_] {
    const auto shared = weak.lock();
    if (!shared || shared->framesSeen.load() > 0) return;
    shared->send(CANSourceEvent::info("bus silent for 3 s \u2014 ignition on? bit rate " + std::to_string(bitrate) +
                                      "?"));
  };
  if (delay_) {
    delay_(silenceSeconds, std::move(check));
    return;
  }
  std::lock_guard guard(lock_);
  silenceQueue_ = std::make_unique<SerialQueue>("listen silence");
  silenceQueue_->asyncAfter(silenceSeconds, std::move(check));
}

void OpenportCANSource::stop() {
  EventCallback callback;
  {
    // Nothing from the cable counts any more, so the stop's own event is the last one, also after
    // the cable went by itself.
    std::lock_guard guard(shared_->lock);
    shared_->ended = true;
    callback = shared_->onEvent;
  }
  release();
  // Called directly, since send() passes nothing on once ended is set.
  if (callback) callback(CANSourceEvent::ended("stopped"));
}

// Empties the fields under the lock and closes without it, so callbacks made while closing cannot
// deadlock on lock_. A second call, such as the destructor's after stop(), finds nothing left to
// close.
void OpenportCANSource::release() {
  std::unique_ptr<SerialQueue> silenceQueue;
  std::shared_ptr<SerialPort> link;
  std::shared_ptr<OpenPort> port;
  bool tapRequested = false;
  {
    std::lock_guard guard(lock_);
    silenceQueue = std::move(silenceQueue_);
    link = std::move(link_);
    port = std::move(port_);
    tapRequested = std::exchange(tapRequested_, false);
  }
  silenceQueue.reset();  // its pending check is dropped
  if (tapRequested) {
    if (const std::shared_ptr<LoggerEngine> engine = engine_.lock()) engine->closeTap();
  }
  // The channel is closed and the cable reset while the serial link is still held; only then are
  // both let go.
  if (port) {
    port->closeTap();
    port->reset();
  }
  port.reset();
  link.reset();
}

}  // namespace vantrel

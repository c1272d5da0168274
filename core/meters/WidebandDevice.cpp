#include "meters/WidebandDevice.h"

#include <exception>
#include <limits>
#include <mutex>
#include <utility>

#include "meters/InnovateWideband.h"

namespace vantrel {

/// What the reader thread, the tick and the callers share, under one lock.
struct WidebandDevice::Shared {
  Shared(std::unique_ptr<ByteLink> link, std::unique_ptr<SerialWideband> decoder)
      : link(std::move(link)),
        clock(decoder->clock()),
        decoder(std::move(decoder)),
        innovate(dynamic_cast<InnovateWideband*>(this->decoder.get())),
        lastBytesAt(this->clock()) {}

  const std::unique_ptr<ByteLink> link;  // thread-safe itself; written to outside the lock
  const UptimeClock clock;

  mutable std::mutex lock;
  const std::unique_ptr<SerialWideband> decoder;  // its state guarded by lock
  InnovateWideband* const innovate;              // the decoder, when it reads MTS packets
  double lastBytesAt;                            // guarded by lock
  double lastSilenceAt = -std::numeric_limits<double>::infinity();  // guarded by lock
  bool stopped = false;                                             // guarded by lock

  /// On the link's reader thread.
  void bytesArrived(const Bytes& bytes) {
    std::lock_guard guard(lock);
    if (stopped) return;
    lastBytesAt = clock();
    decoder->feed(bytes);
  }

  /// On the device's queue, every `tickSeconds`.
  void tick() {
    std::optional<std::vector<std::uint8_t>> request;
    {
      std::lock_guard guard(lock);
      if (stopped) return;
      const double now = clock();
      if (now - lastBytesAt >= silenceSeconds && now - lastSilenceAt >= silenceSeconds) {
        lastSilenceAt = now;
        decoder->silence();
      }
      request = decoder->pollRequest(now);
    }
    if (!request) return;
    // Outside the lock: a write may wait for the device, and the reader must go on meanwhile.
    try {
      link->write(*request);
    } catch (const std::exception& error) {
      std::lock_guard guard(lock);
      // A write cut short by `stop` is no fault of the meter's.
      if (!stopped) decoder->askFailed(error.what());
    }
  }
};

WidebandDevice::WidebandDevice(std::unique_ptr<ByteLink> link, std::unique_ptr<SerialWideband> decoder)
    : kind_(decoder->kind()),
      port_(decoder->port()),
      shared_(std::make_shared<Shared>(std::move(link), std::move(decoder))),
      queue_("wideband " + std::string(kind_.key)) {
  const std::weak_ptr<Shared> weak = shared_;
  shared_->link->setOnBytes([weak](Bytes bytes) {
    if (const auto shared = weak.lock()) shared->bytesArrived(bytes);
  });
  SerialQueue::Timer timer = queue_.scheduleRepeating(firstTickSeconds, tickSeconds, [weak] {
    if (const auto shared = weak.lock()) shared->tick();
  });
  std::lock_guard guard(shared_->lock);
  timer_ = std::move(timer);
}

WidebandDevice::~WidebandDevice() { stop(); }

void WidebandDevice::stop() {
  std::optional<SerialQueue::Timer> timer;
  {
    std::lock_guard guard(shared_->lock);
    shared_->stopped = true;
    timer.swap(timer_);
  }
  if (timer) timer->cancel();
  // The link first: a tick waiting in a write to a full device is released by the close.
  shared_->link->close();
  queue_.stop();
}

AFRReading WidebandDevice::reading() const {
  std::lock_guard guard(shared_->lock);
  const SerialWideband& decoder = *shared_->decoder;
  return {decoder.afr(), decoder.lambda(), decoder.fresh(), decoder.status(), decoder.name()};
}

std::optional<std::vector<int>> WidebandDevice::mtsWords() const {
  std::lock_guard guard(shared_->lock);
  const InnovateWideband* innovate = shared_->innovate;
  if (innovate == nullptr || !(shared_->clock() - innovate->mtsAt() < mtsFreshSeconds)) return std::nullopt;
  return innovate->mtsWords();
}

std::string WidebandDevice::description() const {
  std::lock_guard guard(shared_->lock);
  return shared_->decoder->description();
}

std::int64_t WidebandDevice::frames() const {
  std::lock_guard guard(shared_->lock);
  return shared_->decoder->frames();
}

}  // namespace vantrel

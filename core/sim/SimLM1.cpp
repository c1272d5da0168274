/*
 * Streams meter packets from a repeating timer that the constructor starts. Each tick runs on
 * `queue_`, reads the engine's values, builds a packet and hands it to whatever callback is set at
 * that moment. `lock_` guards only the callbacks.
 */
#include "sim/SimLM1.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

SimLM1::SimLM1(std::shared_ptr<SimEngine> engine) : engine_(std::move(engine)) {
  timer_ = queue_.scheduleRepeating(firstPacketSeconds, packetIntervalSeconds, [this] { tick(); });
}

SimLM1::~SimLM1() { close(); }

ByteLink::BytesCallback SimLM1::onBytes() const {
  std::lock_guard guard(lock_);
  return onBytes_;
}

void SimLM1::setOnBytes(BytesCallback callback) {
  std::lock_guard guard(lock_);
  onBytes_ = std::move(callback);
}

ByteLink::EndedCallback SimLM1::onEnded() const {
  std::lock_guard guard(lock_);
  return onEnded_;
}

void SimLM1::setOnEnded(EndedCallback callback) {
  std::lock_guard guard(lock_);
  onEnded_ = std::move(callback);
}

void SimLM1::write(std::span<const std::uint8_t>) {}

void SimLM1::close() {
  closed_ = true;
  // Stopping the queue ends the timer and waits for a tick that is running.
  queue_.stop();
}

// `onBytes()` copies the callback out under `lock_`, so it runs unlocked and may itself call
// `setOnBytes`. An engine without "afr" reads as 14.7.
void SimLM1::tick() {
  if (closed_) return;
  const ChannelValues values = engine_->values();
  const auto afr = values.find("afr");
  if (const BytesCallback callback = onBytes()) callback(packet(multiplier, afr == values.end() ? 14.7 : afr->second));
}

Bytes SimLM1::packet(int multiplier, double afr) {
  constexpr double largestLambdaWord = 0x1FFF;
  // With multiplier 147, an afr of 14.7 gives 14.7 / 14.7 * 1000 - 500 = 500, sent as 3 and 0x74
  // in seven-bit halves.
  const double word = std::round(afr / (multiplier / 10.0) * 1000 - 500);
  // NaN passes through `std::clamp` unchanged, and converting it to int is undefined, so it is
  // caught first.
  const auto lambda = static_cast<int>(std::isnan(word) ? 0 : std::clamp(word, 0.0, largestLambdaWord));
  Bytes bytes(16, 0);
  bytes[0] = static_cast<std::uint8_t>(0x80 | ((multiplier >> 7) & 1));
  bytes[1] = static_cast<std::uint8_t>(multiplier & 0x7F);
  bytes[2] = static_cast<std::uint8_t>((lambda >> 7) & 0x3F);
  bytes[3] = static_cast<std::uint8_t>(lambda & 0x7F);
  bytes[4] = 0x1E;
  bytes[5] = 0x66;
  return bytes;
}

}  // namespace vantrel

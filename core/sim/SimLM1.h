#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "link/ByteLink.h"
#include "sim/SimEngine.h"
#include "platform/SerialQueue.h"

namespace vantrel {

/// An Innovate LM-1 wideband meter, simulated: from 0.05 s after construction it sends a 16-byte
/// LM-1 packet with `SimEngine`'s air/fuel ratio every 0.08192 s, on a queue of its own, "sim lm1",
/// as the real meter streams without being asked.
class SimLM1 final : public ByteLink {
 public:
  /// The air/fuel multiplier the packets carry: 14.7, the stoichiometric ratio of petrol, in tenths.
  static constexpr int multiplier = 147;
  static constexpr double firstPacketSeconds = 0.05;
  static constexpr double packetIntervalSeconds = 0.08192;

  /// Starts sending at once (the first packet after `firstPacketSeconds`).
  explicit SimLM1(std::shared_ptr<SimEngine> engine);

  /// Closes the link (see `close`).
  ~SimLM1() override;

  SimLM1(const SimLM1&) = delete;
  SimLM1& operator=(const SimLM1&) = delete;

  BytesCallback onBytes() const override;
  void setOnBytes(BytesCallback callback) override;
  /// Stored but never called: the simulated meter is never unplugged.
  EndedCallback onEnded() const override;
  void setOnEnded(EndedCallback callback) override;

  /// Accepts and ignores any bytes, even once closed; never fails.
  void write(std::span<const std::uint8_t> bytes) override;

  /// Stops the packets: none is delivered once it has returned. Waits for a packet being
  /// delivered, except when called from inside `onBytes`.
  void close() override;

  /// One LM-1 packet for `afr` with the air/fuel `multiplier` in tenths: a header with all status
  /// bits 0 (a lambda reading), the multiplier, the lambda word L = round(afr / (multiplier / 10)
  /// x 1000 - 500) in 13 bits (lambda = (L + 500) / 1000; an afr that is not a number, or gives L
  /// outside 0..8191, is kept within that range), the fixed word 1E 66 and five zero words.
  static Bytes packet(int multiplier, double afr);

 private:
  void tick();

  std::shared_ptr<SimEngine> engine_;
  std::atomic<bool> closed_{false};

  mutable std::mutex lock_;
  BytesCallback onBytes_;  // guarded by lock_
  EndedCallback onEnded_;  // guarded by lock_

  // Last, so they stop before anything their work touches goes away.
  SerialQueue queue_{"sim lm1"};
  SerialQueue::Timer timer_;
};

}  // namespace vantrel

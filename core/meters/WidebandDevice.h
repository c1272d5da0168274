#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/ByteLink.h"
#include "meters/AFRSource.h"
#include "meters/SerialWideband.h"
#include "meters/WidebandKind.h"
#include "platform/SerialQueue.h"
#include "platform/Uptime.h"

namespace vantrel {

/// A serial wideband meter at work: a byte link (a serial port, or the simulated LM-1) joined to
/// the decoder of the meter's kind. Every chunk the link receives is decoded on the link's reader
/// thread; a tick on the device's own queue, "wideband " + the kind's key, reports a quiet line and
/// sends polled meters their requests. The logging engine makes one for the session's serial
/// wideband and one for an oil gauge on a port of its own.
///
/// Live from construction until `stop()`; never restarted. Destroying a device stops it, so its
/// port is never left claimed. Safe to use from any thread.
class WidebandDevice final : public AFRSource {
 public:
  /// When the first tick comes after construction, and how often the next ones follow, in seconds.
  static constexpr double firstTickSeconds = 0.01;
  static constexpr double tickSeconds = 0.05;
  /// How long the line must stay quiet before the decoder hears of it, and how long before it
  /// hears again while the quiet lasts.
  static constexpr double silenceSeconds = 1.0;
  /// How long the words of an MTS packet stay current for the oil gauge.
  static constexpr double mtsFreshSeconds = 0.5;

  /// Takes the link's byte callback (replacing any it had) and starts ticking, timing silences on
  /// the decoder's clock. Neither `link` nor `decoder` may be null. Never fails.
  WidebandDevice(std::unique_ptr<ByteLink> link, std::unique_ptr<SerialWideband> decoder);

  /// Stops the device when it was not stopped yet.
  ~WidebandDevice() override;

  WidebandDevice(const WidebandDevice&) = delete;
  WidebandDevice& operator=(const WidebandDevice&) = delete;

  /// The decoder's figures and status; valid while its last frame was a reading under 0.5 s old.
  AFRReading reading() const override;

  /// The words of the last MTS packet while it is under `mtsFreshSeconds` old (also from a chain
  /// without a wideband); none for every meter kind but Innovate.
  std::optional<std::vector<int>> mtsWords() const override;

  /// The decoder's description: the meter, its port, speed and models.
  std::string description() const override;

  /// Stops the tick and closes the link: once it returns no byte is decoded, no request is sent and
  /// the decoder keeps its last state, so the reading turns invalid 0.5 s after the last good
  /// frame. Idempotent; never fails.
  void stop() override;

  /// Frames the decoder has accepted so far.
  std::int64_t frames() const;
  /// The decoder's port text: the device path, or "sim".
  const std::string& port() const { return port_; }
  const WidebandKind& kind() const { return kind_; }

 private:
  struct Shared;

  const WidebandKind kind_;
  const std::string port_;
  // Held weakly by the link's callback and the tick, so a dropped device stops being fed.
  const std::shared_ptr<Shared> shared_;
  SerialQueue queue_;
  std::optional<SerialQueue::Timer> timer_;  // guarded by shared_->lock; none once stopped
};

}  // namespace vantrel

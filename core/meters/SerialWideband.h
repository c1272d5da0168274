#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "meters/ByteCursor.h"
#include "meters/WidebandKind.h"
#include "platform/Uptime.h"

namespace vantrel {

/// The decoder of one serial wideband meter's byte stream: it buffers what arrives, cuts it into
/// the meter's frames and keeps the last AFR and lambda, whether the last frame was a good reading,
/// and the sentence the user sees. Each meter kind is a subclass that parses its own frames.
///
/// Bytes come from a device the program does not control: no byte sequence makes a decoder fail,
/// hang or hold more than 8192 bytes after a `feed`. Not thread-safe: the owner serialises calls.
class SerialWideband {
 public:
  /// How long a good frame keeps a reading fresh, in seconds.
  static constexpr double freshSeconds = 0.5;
  /// Once more than this many bytes wait for a frame, only the last `keptAfterOverflow` are kept.
  static constexpr std::size_t bufferLimit = 8192;
  static constexpr std::size_t keptAfterOverflow = 256;

  /// A decoder for `kind` on `port` (a device path, "sim" for the simulated meter, "scan" inside
  /// the wideband scan), waiting for the meter, stamping frames with `clock`.
  SerialWideband(const WidebandKind& kind, std::string port, UptimeClock clock = uptime);

  /// The clock the decoder stamps frames with; its device times silences on the same one.
  const UptimeClock& clock() const { return clock_; }
  virtual ~SerialWideband() = default;
  SerialWideband(const SerialWideband&) = delete;
  SerialWideband& operator=(const SerialWideband&) = delete;

  const WidebandKind& kind() const { return kind_; }
  const std::string& port() const { return port_; }
  /// AFR and lambda of the last good reading; they stay through later faults (see `good`).
  std::optional<double> afr() const { return afr_; }
  std::optional<double> lambda() const { return lambda_; }
  /// The last frame gave a usable reading.
  bool good() const { return good_; }
  const std::string& status() const { return status_; }
  /// Frames accepted, readings and fault reports alike.
  std::int64_t frames() const { return frames_; }
  /// Frames that gave a reading.
  std::int64_t goodFrames() const { return goodFrames_; }
  /// Uptime seconds of the last accepted frame; minus infinity before the first.
  double lastFrameAt() const { return lastFrameAt_; }
  /// Bytes received and not yet consumed (a partial frame).
  std::size_t bufferedBytes() const { return buf_.size(); }

  /// The meter's display name.
  virtual std::string name() const;
  /// The meter, its port, speed and the models it covers.
  virtual std::string description() const;
  /// The last frame was a reading and came less than `freshSeconds` ago.
  bool fresh() const;
  /// The bytes to send to the meter at uptime `now`, for meters that answer only when asked.
  virtual std::optional<std::vector<std::uint8_t>> pollRequest(double now);

  /// Takes bytes from the meter and decodes every frame they complete.
  void feed(std::span<const std::uint8_t> bytes);
  /// The line has been quiet for a while: not good any more, says so, and lets the kind recover.
  void silence();
  /// Sending a request failed with `error`.
  void askFailed(std::string_view error);

 protected:
  /// Consumes one frame, or skips bytes that are no frame, from the cursor.
  virtual ParseStep parse(ByteCursor& cursor) = 0;
  /// Kind-specific recovery after a silence.
  virtual void onSilence() {}

  /// Uptime seconds. Inside `feed` the clock is read once, at the first frame: every frame of one
  /// chunk arrived at the same moment, and the clock is not free at millions of frames a second.
  double now() const;
  /// Counts an accepted frame and stamps it, before the frame is judged: a frame that reports a
  /// fault still shows that the meter is alive.
  void countFrame();
  /// A good reading: status "ok", or "ok, " and the note when one is given.
  void gotReading(double lambda, double afr, std::string_view note = {});
  /// A frame that gave no reading: not good, with the meter's complaint; AFR and lambda stay.
  void fault(std::string_view status);
  /// Drops everything still buffered once the current parse step ends.
  void wantDrain() { drainWanted_ = true; }
  /// Inside `feed`: how many of the buffered bytes were there before this feed's bytes came, the
  /// unfinished frame the last feed left (at most the bytes the buffer bound kept of it).
  std::size_t carriedBytes() const { return carried_; }

 private:
  WidebandKind kind_;
  std::string port_;
  std::optional<double> afr_;
  std::optional<double> lambda_;
  bool good_ = false;
  std::string status_ = "waiting for the meter";
  std::int64_t frames_ = 0;
  std::int64_t goodFrames_ = 0;
  double lastFrameAt_;
  UptimeClock clock_;
  std::vector<std::uint8_t> buf_;
  bool drainWanted_ = false;
  bool feeding_ = false;
  std::size_t carried_ = 0;
  mutable std::optional<double> feedTime_;
};

}  // namespace vantrel

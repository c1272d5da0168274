#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vantrel {

/// Bytes received from or sent to a device.
using Bytes = std::vector<std::uint8_t>;

/// A device the program talks to byte-wise: the serial port, and the simulated cable and meter.
/// A link has one receiver: setting a callback replaces the previous one. Callbacks are called on
/// the link's own thread, never while the link holds its lock.
class ByteLink {
 public:
  /// Given every chunk of received bytes; the callback may keep them.
  using BytesCallback = std::function<void(Bytes)>;
  /// Called once when the link ends by itself (an unplug), never after `close`.
  using EndedCallback = std::function<void()>;

  virtual ~ByteLink() = default;

  virtual BytesCallback onBytes() const = 0;
  /// Each chunk goes to the callback that is set when it is delivered; none drops it.
  virtual void setOnBytes(BytesCallback callback) = 0;

  virtual EndedCallback onEnded() const = 0;
  virtual void setOnEnded(EndedCallback callback) = 0;

  /// Sends every byte, or throws an `Error` with a text for the user.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;

  /// Stops the link. No `onBytes` call begins once it has returned. Never fails; closing twice
  /// does nothing.
  virtual void close() = 0;
};

}  // namespace vantrel

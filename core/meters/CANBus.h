#pragma once

#include <optional>
#include <string>

#include "link/CANFrame.h"

namespace vantrel {

/// A CAN adapter that is opened at a bit rate and polled for frames (the slcan adapter); the CAN
/// wideband reader uses it without knowing which adapter it is.
///
/// Contract: `open` may be called while the bus is open and then re-opens it at the new rate;
/// `close` does nothing when the bus is not open; `receive` waits at most its time-out and gives
/// none when no frame is queued by then, also when woken early; `shutdown` closes the bus and the
/// adapter's link for good and wakes every waiting `receive`.
class CANBus {
 public:
  virtual ~CANBus() = default;

  /// Opens the bus at `kbps` kbit/s, receive-only when `listenOnly`. Throws `vantrel::Error` with a
  /// text for the user when it cannot.
  virtual void open(int kbps, bool listenOnly) = 0;

  virtual void close() = 0;

  /// The next queued frame, waiting at most `timeoutSeconds` for one; none when there is none.
  virtual std::optional<CANFrame> receive(double timeoutSeconds) = 0;

  /// One line naming the adapter and its state.
  virtual std::string description() const = 0;

  virtual void shutdown() = 0;
};

}  // namespace vantrel

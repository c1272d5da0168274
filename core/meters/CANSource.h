#pragma once

#include <functional>
#include <string>

#include "link/CANFrame.h"
#include "meters/CANSourceEvent.h"

namespace vantrel {

/// A receive-only source of raw CAN frames for LISTEN mode (the cable, or the simulator), which
/// pushes frames and events to callbacks.
///
/// Contract: the owner sets both callbacks before `start()`. Frames and most events arrive on a
/// thread of the source (a serial reader thread, a timer queue, the simulator's thread), never
/// assumed to be the caller's. `start()` reports a failure only by throwing; on success it has
/// opened its link or queued its listening and announces that with an `info` event. `stop()` always
/// ends with the event `ended` carrying "stopped".
class CANSource {
 public:
  using FrameCallback = std::function<void(const CANFrame&)>;
  using EventCallback = std::function<void(const CANSourceEvent&)>;

  virtual ~CANSource() = default;

  /// The callback given every received frame, or none.
  virtual FrameCallback onFrame() const = 0;
  virtual void setOnFrame(FrameCallback callback) = 0;

  /// The callback given every event, or none.
  virtual EventCallback onEvent() const = 0;
  virtual void setOnEvent(EventCallback callback) = 0;

  /// One line naming the source, for the LISTEN screen and its note.
  virtual std::string description() const = 0;

  /// Begins listening. Throws `vantrel::Error` with a text for the user when it cannot.
  virtual void start() = 0;

  /// Stops listening; ends with the event `ended` carrying "stopped".
  virtual void stop() = 0;
};

}  // namespace vantrel

#pragma once

#include <array>
#include <cstdint>

#include "link/CANFrame.h"
#include "settings/ChannelValues.h"

namespace vantrel {

/// What the simulated car puts on its CAN bus by itself, one round every 10 ms: a standard frame
/// 0x140 holding the engine speed and accelerator (as `ListenDecode::encodeFrame` fills it,
/// with a counter that grows by one each round), then a standard frame 0xD1 of eight zero bytes,
/// both stamped alike. The LISTEN simulator and the simulated cable's raw CAN tap both send these
/// rounds, so the simulated car sounds the same whichever way it is heard.
class SimBroadcast {
 public:
  /// Seconds between two rounds.
  static constexpr double interval = 0.01;
  /// The id of the frame that follows each engine-speed frame.
  static constexpr std::uint32_t companionID = 0xD1;

  /// The next round: engine speed from "rpm" and accelerator from "accel_pos" × 2.55 of `values`
  /// (each 0 when absent, rounded half away from zero), stamped `timeUS`.
  std::array<CANFrame, 2> next(const ChannelValues& values, std::uint32_t timeUS);

 private:
  int counter_ = 0;
};

}  // namespace vantrel

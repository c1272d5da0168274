#pragma once

#include <memory>
#include <string>

#include "meters/CANSource.h"

namespace vantrel {

class SimEngine;

/// LISTEN's source without a car: engine-speed frames made from the simulator's engine values.
///
/// While started, a thread "listen sim" sends every 10 ms a standard frame 0x140 holding the
/// simulator's engine speed and accelerator (as `ListenDecode::encodeFrame` fills it, with a
/// counter that grows by one each round), then a standard frame 0xD1 of eight zero bytes, both
/// stamped with the microseconds since start (low 32 bits). `stop` returns at once; the thread
/// sends nothing more once it has returned.
class SimListenSource final : public CANSource {
 public:
  explicit SimListenSource(std::shared_ptr<SimEngine> engine);
  /// Ends the thread and waits for it.
  ~SimListenSource() override;

  SimListenSource(const SimListenSource&) = delete;
  SimListenSource& operator=(const SimListenSource&) = delete;

  FrameCallback onFrame() const override;
  void setOnFrame(FrameCallback callback) override;
  EventCallback onEvent() const override;
  void setOnEvent(EventCallback callback) override;

  /// "the simulator (no adapter, no car)".
  std::string description() const override;

  /// Starts the thread and sends `info` "listening to the simulator". Never fails.
  void start() override;

  /// Ends the frames and sends `ended` "stopped".
  void stop() override;

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);
  void join();

  std::shared_ptr<State> state_;  // shared with the thread, which never owns the source
};

}  // namespace vantrel

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/SerialPort.h"
#include "meters/CANSource.h"

namespace vantrel {

class LoggerEngine;
class OpenPort;
class SerialQueue;

/// LISTEN's raw CAN from the Openport cable: on a cable of its own (a serial path and a bit rate),
/// or as a tap on the logging engine's cable at 500000 bit/s while the engine runs, so that logging
/// and listening share one cable.
///
/// Made idle; listens from `start` until `stop`, and is not started again. Frames, resync events
/// and "cable disconnected" arrive on the cable's reader thread (the engine's for a tap). When no
/// frame has arrived 3 s after start, one `info` event says the bus is silent.
///
/// Owned through `std::shared_ptr` (`start` hands the cable handlers a weak hold).
class OpenportCANSource final : public CANSource, public std::enable_shared_from_this<OpenportCANSource> {
 public:
  /// Runs `work` `seconds` from now on some thread; tests pin the silence check's time with one.
  using Delay = std::function<void(double seconds, std::function<void()> work)>;

  /// The bit rate of the engine cable's tap.
  static constexpr int tapBitrate = 500000;
  /// How long the bus may stay silent after start before the user is told.
  static constexpr double silenceSeconds = 3;

  /// A source on a cable of its own at `path`; nothing is opened yet. `delay` empty: the source's
  /// own timer queue.
  OpenportCANSource(std::string path, int bitrate, Delay delay = nullptr);

  /// A tap source on the cable of `engine`, at `tapBitrate`.
  explicit OpenportCANSource(std::weak_ptr<LoggerEngine> engine, Delay delay = nullptr);

  /// Stops listening when still listening (without the `ended` event).
  ~OpenportCANSource() override;

  OpenportCANSource(const OpenportCANSource&) = delete;
  OpenportCANSource& operator=(const OpenportCANSource&) = delete;

  /// The Openport candidates, as `SerialPort::openportCandidates` finds them.
  static SerialPort::OpenportCandidates candidates();

  int bitrate() const { return bitrate_; }
  const std::optional<std::string>& path() const { return path_; }
  /// Frames received since start.
  std::int64_t framesSeen() const;

  FrameCallback onFrame() const override;
  void setOnFrame(FrameCallback callback) override;
  EventCallback onEvent() const override;
  void setOnEvent(EventCallback callback) override;

  /// "openport (shared with the logger)" while the engine of a tap is still there; otherwise
  /// "openport " + the cable's firmware text (or "?" before the cable was opened) + " at " + the
  /// path (or "?").
  std::string description() const override;

  /// A tap: asks the engine to open its tap and says "raw CAN tapped on the logger's cable,
  /// listening" once it is open, or "CAN tap failed: " + the reason followed by `ended` when it
  /// could not be opened. Throws the engine's "not connected to the car" when it is not running,
  /// and an error when the engine has gone.
  ///
  /// An own cable: opens the serial port at 115200 baud, greets the cable, opens its raw CAN
  /// channel at `bitrate` and says "openport <firmware>: raw CAN at <bitrate> bit/s, listening".
  /// Throws the port's, the greeting's or the channel's failure (the port closed again).
  void start() override;

  /// Ends the silence check, closes the tap (or closes the raw CAN channel, resets the cable and
  /// closes its port) and sends `ended` "stopped".
  void stop() override;

 private:
  struct Shared;

  void startTap(const std::shared_ptr<LoggerEngine>& engine);
  void startOwnCable();
  void startSilenceCheck();
  /// Closes what `start` opened.
  void release();

  const int bitrate_;
  const std::optional<std::string> path_;
  const bool isTap_;
  const std::weak_ptr<LoggerEngine> engine_;
  const Delay delay_;
  /// What the cable's threads and the silence check reach: never the source itself, so the source
  /// is never destroyed on the cable's reader thread.
  const std::shared_ptr<Shared> shared_;

  mutable std::mutex lock_;  // guards the fields below
  std::shared_ptr<SerialPort> link_;
  std::shared_ptr<OpenPort> port_;
  std::string firmware_;
  bool tapRequested_ = false;
  std::unique_ptr<SerialQueue> silenceQueue_;
};

}  // namespace vantrel

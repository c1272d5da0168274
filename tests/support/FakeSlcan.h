#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/CANFrame.h"
#include "support/FakeDevice.h"

namespace vantrel::test {

/// A fake slcan USB-CAN adapter on a pseudo-terminal, sitting on a CAN bus that runs at a chosen
/// bit rate: the program opens `path()` with its real `SerialPort` and speaks slcan to it.
///
/// Out of the box it answers like a healthy adapter: "V" with the version, "C" by closing, "S0" to
/// "S8" by choosing the rate, "O" and "L" by opening the channel (refused with BEL before a rate is
/// chosen), anything else with BEL; every acceptance is a lone carriage return. Rules change the
/// answer to chosen commands: silence, a refusal or any line; a command answered by silence or a
/// refusal changes nothing.
///
/// The bus's frames (`stream`) reach the program only while the channel is open at the bus's own
/// rate, as a real adapter hears nothing at a wrong one. `send` and `sendFrames` bypass the bus.
class FakeSlcan {
 public:
  explicit FakeSlcan(int busKbps = 500, std::string version = "V1013");
  ~FakeSlcan();
  FakeSlcan(const FakeSlcan&) = delete;
  FakeSlcan& operator=(const FakeSlcan&) = delete;

  /// The path the program opens as the adapter's serial port.
  const std::string& path() const { return device_.path(); }

  /// The bus's bit rate in kbit/s.
  void setBusRate(int kbps);

  /// From now on answers `command` (the line without its carriage return) with `reply`: none for
  /// silence, `bell` for a refusal, "" for acceptance, or any other line.
  void on(std::string command, std::optional<std::string> reply);
  static constexpr std::string_view bell = "\a";

  /// From now on the bus carries `frames`, over and over, `framesPerSecond` of them a second.
  void stream(std::vector<CANFrame> frames, double framesPerSecond);
  /// The bus falls silent.
  void quiet();
  /// Bus frames that went to the program so far.
  std::uint64_t framesSent() const;

  /// Sends the frames' lines now, whether or not the channel is open.
  bool sendFrames(const std::vector<CANFrame>& frames);
  /// Sends raw bytes now.
  bool send(std::string_view bytes);

  /// Every command line received so far, in order, without carriage returns.
  std::vector<std::string> commands() const;
  /// Waits until `count` commands have arrived; false after `timeoutSeconds`.
  bool waitForCommands(std::size_t count, double timeoutSeconds = 5) const;

  /// The rate the channel is open at in kbit/s; 0 while closed.
  int openRate() const;
  /// The channel was opened with "L".
  bool listenOnly() const;

  /// Hangs the adapter up, as pulling its plug does.
  void unplug() { device_.unplug(); }

  /// A frame as the adapter's line: "t" + 3 or "T" + 8 identifier digits, the count, the data in
  /// upper-case hexadecimal, and a carriage return.
  static std::string frameLine(const CANFrame& frame);

 private:
  /// On the fake's thread: answers every whole command line.
  void heard(FakeDevice& device, std::string_view chunk);
  /// The reply to one command, changing the adapter's state as the command asks.
  std::optional<std::string> answer(const std::string& command);
  void play();

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  int busKbps_;                                        // guarded by lock_
  std::string version_;                                // guarded by lock_
  std::map<std::string, std::optional<std::string>> rules_;  // guarded by lock_
  std::vector<std::string> commands_;                  // guarded by lock_
  int chosenKbps_ = 0;                                 // guarded by lock_
  int openKbps_ = 0;                                   // guarded by lock_
  bool listenOnly_ = false;                            // guarded by lock_
  std::vector<CANFrame> stream_;                       // guarded by lock_
  double framesPerSecond_ = 0;                         // guarded by lock_
  std::uint64_t generation_ = 0;                       // guarded by lock_; counts changes the player must see
  std::uint64_t framesSent_ = 0;                       // guarded by lock_
  bool ending_ = false;                                // guarded by lock_
  std::string pending_;                                // only on the fake's thread

  std::thread player_;
  FakeDevice device_;  // last: its thread calls `heard`
};

}  // namespace vantrel::test

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/ByteLink.h"
#include "platform/Uptime.h"
#include "settings/ChannelValues.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// The simulated car behind the simulator: a deterministic model of engine, ECU and sensor values
/// that repeats a 16-second drive cycle (idle, a full-throttle pull, a lift-off, idle again). The
/// simulated cable answers the ECU's reads from it, the simulated wideband sends its air/fuel
/// ratio, and the simulated GPS takes its speed. It also keeps the log of the commands the
/// simulated cable received, turns a value back into a parameter's raw bytes, and holds a few
/// bytes of simulated RAM.
///
/// Shared by the threads that simulate devices: every member may be called from any thread at once.
class SimEngine {
 public:
  /// The length of one drive cycle in seconds.
  static constexpr double cycleSeconds = 16;

  /// How many command lines `cmds` keeps; older ones are forgotten, so a simulated session that
  /// runs for days does not grow without bound.
  static constexpr std::size_t commandLogLimit = 10000;

  /// A model whose time zero is now on `clock`. Each instance has its own time zero, so two
  /// instances run out of step. The clock is called from whichever thread asks for values; tests
  /// pass a settable one to pin a moment of the cycle.
  explicit SimEngine(UptimeClock clock = uptime);

  SimEngine(const SimEngine&) = delete;
  SimEngine& operator=(const SimEngine&) = delete;

  /// The 41 values of the model at `seconds` into the cycle's timeline, or, with none, at the
  /// seconds elapsed on the clock since construction. A new map on each call. A negative time
  /// falls in the idle segment.
  ChannelValues values(std::optional<double> seconds = std::nullopt) const;

  /// Seconds elapsed on the clock since construction.
  double elapsed() const;

  /// Whether the pull shows a short knock event (-1.4 degrees); on from construction.
  bool knockDuringPull() const { return knockDuringPull_.load(); }
  void setKnockDuringPull(bool on) { knockDuringPull_.store(on); }

  /// Adds a command line the simulated cable received to the log.
  void recordCommand(std::string line);

  /// A copy of the newest `commandLogLimit` command lines, oldest first.
  std::vector<std::string> cmds() const;

  /// The raw bytes the ECU would hold for `param` showing `value`: the parameter's expression
  /// inverted as a straight line through its values at x = 0 and x = 1. A float32 parameter gives
  /// the four bytes of the single-precision raw number, most significant first; any other gives
  /// `length` bytes, most significant first, of the raw number rounded half away from zero and
  /// clamped to the bytes' range. A raw number that cannot be had (the expression has one value
  /// at 0 and 1, or the value is not a number) gives the largest raw number.
  static Bytes encode(const ParamDef& param, double value);

  /// The simulated RAM that no parameter covers: 0xFF1F10..13 hold 41 2B 33 33, the
  /// single-precision 10.7 most significant byte first (the model's ethanol figure).
  static const std::map<std::uint32_t, std::uint8_t>& ramBytes();

 private:
  UptimeClock clock_;
  double t0_;
  std::atomic<bool> knockDuringPull_{true};

  mutable std::mutex cmdLock_;
  std::deque<std::string> cmds_;  // guarded by cmdLock_
};

}  // namespace vantrel

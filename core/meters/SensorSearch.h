#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "meters/WidebandKind.h"
#include "meters/WidebandScan.h"

namespace vantrel {

/// The port-level pieces of the logging engine's search for meters on the USB serial ports: which
/// ports are worth listening to, how long and how often, listening on a list of ports for a stream a
/// test accepts, and the two tests (an Innovate MTS chain that carries an oil gauge's words, and a
/// wideband of a given kind). Nothing is ever sent to a port: the search only listens.
///
/// Only static operations and constants; the engine keeps the search's state.
class SensorSearch {
 public:
  SensorSearch() = delete;

  /// The search waits this long after it starts before its first pass, in seconds.
  static constexpr double startDelay = 3.0;
  /// How long one port is listened to, in milliseconds.
  static constexpr int listenMs = 1200;
  /// The pause between passes, in seconds.
  static constexpr double pause = 2.0;
  /// An unchanged port list is scanned again only after this many seconds.
  static constexpr double rescanInterval = 15.0;

  /// Whether captured bytes are what the search listens for.
  using Test = std::function<bool(std::span<const std::uint8_t> bytes)>;

  /// The USB serial ports in path order, without the cable's candidates, the paths of `leaveOut`
  /// and any port whose path names Bluetooth in any letter case.
  static std::vector<std::string> candidatePorts(const std::set<std::string>& leaveOut);

  /// True for at least three MTS packets whose last one carried two aux words or more.
  static bool isMTSChain(std::span<const std::uint8_t> bytes);

  /// True when the wideband scan recognises `kind` (every field equal; a finding without a kind for
  /// none) in the bytes with two frames or more.
  static bool hearsKind(std::span<const std::uint8_t> bytes, const std::optional<WidebandKind>& kind);

  /// Listens to each path in turn at `baud` for `listenMs` and returns the first whose bytes pass
  /// `test`; a port that will not open or sends nothing is passed over. `sleep` times each
  /// listening; once it says to end, no further port is tried and the result is none. Blocks the
  /// calling thread for up to one listening per path.
  static std::optional<std::string> firstPort(const std::vector<std::string>& paths, int baud, int listenMs,
                                              const Test& test,
                                              const WidebandScan::Sleep& sleep = WidebandScan::sleepThrough);

  /// Makes `candidatePorts` list the ports `source` gives instead of the system's USB serial
  /// ports (tests present pseudo-terminals this way); none restores the system's list. Returns the
  /// source in use before.
  static WidebandScan::PortList setPortSource(WidebandScan::PortList source);

  /// When the next pass scans the ports: a list with a port that the last scan did not have is
  /// scanned at once, an unchanged one only `rescanInterval` after the last scan.
  class Rescan {
   public:
    /// Whether the pass at `now` (uptime seconds) scans `candidates`.
    bool isDue(const std::vector<std::string>& candidates, double now) const;
    /// A scan of `candidates` began at `now`.
    void scanned(std::vector<std::string> candidates, double now);

   private:
    std::optional<double> lastScan_;
    std::vector<std::string> lastPorts_;
    double nextScan_ = 0;
  };
};

}  // namespace vantrel

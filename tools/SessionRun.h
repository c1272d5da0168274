#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/LoggerEngine.h"

namespace vantrel {

/// One logging session run headless for a while and measured: how many cycles it achieved a
/// second, and what the engine's own work cost per cycle in processor time on the logger thread
/// (waiting for the cable and the pacing sleep cost nothing). The session tool and the engine's
/// benchmarks both run sessions this way.
struct SessionRun {
  struct Options {
    LoggerEngine::Config config;
    /// How long the session polls once it is live, in seconds.
    double seconds = 10;
    /// The simulated ECU's reply delay; none keeps the simulator's own.
    std::optional<double> simReplyDelay;
    /// A simulated session also gets the simulated GPS.
    bool simulatedGps = true;
    /// The session records a pull from its first cycle to its end.
    bool record = false;
    /// Given each new status message as the session publishes it; none for quiet.
    std::function<void(const std::string& message)> onMessage;
  };

  struct Result {
    /// The session's last status: `idle` with "Stopped" after a clean run, else `failed`.
    LoggerEngine::Status status;
    /// Cycles completed while live.
    long cycles = 0;
    /// Cycles a second from the first cycle to the last; 0 with fewer than two.
    double rate = 0;
    /// Processor seconds of the logger thread per cycle, from the first cycle to the last.
    double cpuPerCycle = 0;
    /// The rows of the pull recorded, once it is saved; 0 without one.
    long rows = 0;
  };

  /// Starts the session, lets it poll for `options.seconds` once it is live (or until it fails),
  /// stops it and waits for its teardown and the closing of its pull.
  static Result run(const Options& options);
};

}  // namespace vantrel

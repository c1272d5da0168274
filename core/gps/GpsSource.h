#pragma once

#include <optional>
#include <string>

#include "gps/UBX.h"

namespace vantrel {

/// A source of GPS fixes: the Bluetooth meter or the simulated GPS. A source never pushes: the
/// logging engine takes the current fix once per poll cycle, and the application reads the link,
/// freshness and status for its GPS lamp. Every member may be called from any thread.
class GpsSource {
 public:
  /// A source is fresh while its latest fix or frame is younger than this, in seconds.
  static constexpr double freshFor = 2.0;

  virtual ~GpsSource() = default;

  /// The latest fix, or none before the first.
  virtual std::optional<UBX::Fix> currentFix() const = 0;

  /// Whether the latest fix is under `freshFor` old, measured on the steady clock.
  virtual bool isFresh() const = 0;

  /// Whether the device link is up.
  virtual bool linked() const = 0;

  /// One line for the status strip, beginning "GPS: ".
  virtual std::string status() const = 0;

  /// Fixes a second; 0 when not fresh.
  virtual double currentRate() const = 0;

  /// Stops the source; it hands out nothing new afterwards, and its last fix stays readable.
  virtual void stop() = 0;
};

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gps/GpsSource.h"
#include "gps/UBX.h"
#include "platform/SerialQueue.h"
#include "platform/Uptime.h"

namespace vantrel {

class SimEngine;

/// The GPS of the simulator: 25 times a second it frames a NAV-PVT message with the simulated car's
/// speed at a fixed position, then frames and decodes it exactly as a meter's stream is, so the
/// simulated fix travels the same road as a real one. Starts at once; first fix after 0.3 s.
class SimGPS final : public GpsSource {
 public:
  /// Seconds before the first fix, and between fixes.
  static constexpr double firstTick = 0.3;
  static constexpr double tickInterval = 0.04;

  /// A simulated GPS driven by `sim`. Freshness is measured on `clock`.
  explicit SimGPS(std::shared_ptr<SimEngine> sim, UptimeClock clock = uptime);
  ~SimGPS() override;

  std::optional<UBX::Fix> currentFix() const override;
  bool isFresh() const override;
  bool linked() const override { return isFresh(); }
  std::string status() const override;
  double currentRate() const override;
  /// The simulated car this GPS follows.
  const std::shared_ptr<SimEngine>& simulator() const { return sim_; }
  /// Ends the ticks; a tick under way finishes first. The last fix stays readable.
  void stop() override;

  /// The whole NAV-PVT frame for a time of week and a speed in mph: a 3D fix with 14 satellites at
  /// 28.5 N 81.6 W, 30 m high, heading 90 degrees, speed accuracy 134 mm/s.
  static UBX::Bytes navPVTFrame(std::uint32_t timeOfWeek, double mph);

 private:
  void tick();

  std::shared_ptr<SimEngine> sim_;
  UptimeClock clock_;

  mutable std::mutex lock_;
  std::optional<UBX::Fix> fix_;
  std::optional<double> last_;  // when the last fix was stored, on `clock_`
  UBX::Bytes buffer_;
  std::uint32_t timeOfWeek_ = 0;  // touched by ticks only

  // Declared last so they go first: the timer is cancelled and the queue waits for a running tick
  // before the fields that tick uses are destroyed.
  SerialQueue queue_{"sim gps"};
  SerialQueue::Timer timer_;
};

}  // namespace vantrel

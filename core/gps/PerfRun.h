#pragma once

#include <chrono>
#include <limits>
#include <string>

namespace vantrel {

/// One timed standing-start run. Not-a-number marks a figure the run has not got to, or that is
/// unknown. Times are seconds from the launch (from the rollout point once the run is finished).
struct PerfRun {
  static constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

  std::chrono::system_clock::time_point when = std::chrono::system_clock::now();  ///< wall-clock moment of the launch
  std::string source = "?";  ///< the speed's label at launch: "GPS", "GPS from position", "ECU"; "?" unknown
  double t60 = notANumber;                     ///< to 60 mph
  double t100 = notANumber;                    ///< to 100 mph
  double t60ft = notANumber;                   ///< to 60 ft past the rollout
  double tEighth = notANumber;                 ///< to 660 ft past the rollout
  double tQuarter = notANumber;                ///< to 1320 ft past the rollout
  double trapEighth = notANumber;              ///< mph at the 1/8 mile
  double trapQuarter = notANumber;             ///< mph at the 1/4 mile
  double peakMph = 0;                          ///< highest speed of the run
  double launchThrottle = notANumber;          ///< highest throttle, percent, in the launch window
  double seconds = 0;                          ///< since launch, at the latest sample
  double da = notANumber;                      ///< density altitude at launch, ft

  /// Whether the run timed anything: one of the five times is a number (traps and peak do not count).
  bool hasTimes() const;
};

}  // namespace vantrel

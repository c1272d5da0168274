#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "gps/PerfRun.h"
#include "platform/AtomicFile.h"

namespace vantrel {

/// The drag and roll performance timer. It times standing-start runs (0-60 and 0-100 mph, 60 ft,
/// 1/8 and 1/4 mile with trap speeds) and two rolling windows (60-130 and 40-100 mph) from nothing
/// but a stream of samples, one `feed` each, on the feeder's own clock. Counted runs and new bests
/// go to the bests file ("perf.txt") and the run log ("perf.csv") in the given folder; the meter's
/// kind ("sim", "replay") names files of their own. Safe to use from any thread: one lock guards the
/// whole meter, and the files are written under it.
class PerfMeter {
 public:
  static constexpr double notANumber = PerfRun::notANumber;

  /// One rolling window: a roll from `from` to `to` mph, timed whenever the speed passes both.
  struct Roll {
    std::string key;
    std::string label;
    double from = 0;
    double to = 0;
    double last = notANumber;            ///< the latest counted time, seconds; kept in memory only
    double best = notANumber;            ///< the best time, seconds; kept in the bests file
    double startedAt = notANumber;       ///< when the roll under way began; not-a-number when none is
    double launchThrottle = notANumber;  ///< highest throttle in the roll's first 1.5 s
  };

  /// A copy of what the performance page shows.
  struct Snapshot {
    std::optional<PerfRun> last;     ///< the last counted run
    std::optional<PerfRun> ignored;  ///< the last run that did not count
    std::map<std::string, double> best;
    std::array<Roll, 2> rolls;
    double mph = notANumber;  ///< the latest speed fed
    bool running = false;
    std::string status;
  };

  /// The run log's header line (without its line feed).
  static constexpr std::string_view csvHeader =
      "When,Source,0-60 (s),0-100 (s),60 ft (s),1/8 (s),1/8 trap (mph),1/4 (s),1/4 trap (mph),Peak (mph),DA (ft)";

  /// A meter whose files live in `folder`, named "perf" or "perf-" + `kind`. A launch must reach
  /// `minThrottle` percent for a run to count (0 or less: any launch counts); the distance marks
  /// start `rolloutFt` feet after the launch. Reads the bests file: UTF-8, else Windows-1252. A bests
  /// file that exists but cannot be read is never overwritten by this meter.
  PerfMeter(const std::filesystem::path& folder, std::optional<std::string> kind, double minThrottle,
            double rolloutFt);

  PerfMeter(const PerfMeter&) = delete;
  PerfMeter& operator=(const PerfMeter&) = delete;

  const std::optional<std::string>& kind() const { return kind_; }
  double minThrottle() const { return minThrottle_; }
  double rolloutFt() const { return rolloutFt_; }
  const std::filesystem::path& path() const { return bestsFile_.path(); }
  const std::filesystem::path& csvPath() const { return csvPath_; }

  /// One sample: `t` in seconds on the feeder's steady clock, road speed in mph with the label of
  /// its source, throttle in percent and density altitude in feet, each not-a-number when unknown.
  /// A sample whose time or speed is not a number, or whose speed is negative, is ignored. May write
  /// the files when a run ends or a rolling window sets a best.
  void feed(std::string_view label, double t, double mph, double throttle, double da);

  /// Copies of the counted, ignored and best figures, the rolls, the speed and the status.
  Snapshot snapshot() const;

  /// Forgets every best and the last counted run and rewrites the bests file with its comments only.
  /// The ignored run and anything under way stay.
  void resetBests();

  /// Drops the run and the rolls under way without a trace; the meter arms again below 1 mph.
  void discardRun();

  /// A figure for display: "-" when not a number, one decimal for "mph", else two.
  static std::string formatValue(std::string_view units, double value);

  /// The run log row of `run` (line feed included), its time in local time.
  static std::string csvRow(const PerfRun& run);

 private:
  void launch(std::string_view label, double prevT, double prevV, double t, double mph, double throttle,
              double da);
  void advanceRun(double prevT, double prevV, double t, double mph, double throttle);
  void updateRolls(double prevT, double prevV, double t, double mph, double throttle);
  void finishRun();
  bool counts(double launchThrottle) const;

  void loadBests();
  void saveBests();
  std::string bestsText() const;
  void appendRunToCSV(const PerfRun& run);

  const std::optional<std::string> kind_;
  const double minThrottle_;
  const double rolloutFt_;
  AtomicFile bestsFile_;
  const std::filesystem::path csvPath_;

  mutable std::mutex lock_;
  bool bestsWritable_ = true;  // false when an existing bests file could not be read
  std::array<Roll, 2> rolls_;
  std::map<std::string, double> best_;
  std::optional<PerfRun> last_;
  std::optional<PerfRun> current_;
  std::optional<PerfRun> ignored_;
  std::string status_;
  double mph_ = notANumber;
  double peak_ = 0;
  bool running_ = false;
  bool armed_ = false;
  double prevT_ = notANumber;
  double prevV_ = notANumber;
  double dist_ = 0;
  double prevDist_ = 0;
  double slowSince_ = notANumber;
  double launchThrottle_ = notANumber;
  double launchT_ = 0;
  double rolloutT_ = 0;
  std::optional<std::string> sticky_;
};

}  // namespace vantrel

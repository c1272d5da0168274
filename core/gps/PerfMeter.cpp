/*
 * Turns a stream of speed samples into timed drag runs and rolling windows. Each sample is
 * compared with the one before it, and a mark passed between the two is timed by linear
 * interpolation, so a result can be finer than the sample spacing. A run goes from armed to
 * launched to finished; only at the finish is the rollout taken off, the throttle rule applied and
 * the bests and log written. Rolls are followed beside it, whether or not a run is under way. The
 * private steps rely on the lock that the public calls take and do not lock themselves.
 */
#include "gps/PerfMeter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gps/PerfMetric.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

constexpr double launchMph = 1;             // arming below it, launching at it
constexpr double feetPerSecondPerMph = 1.46666667;
constexpr double launchWindowS = 1.5;       // the launch throttle is the highest seen this long
constexpr double longestGapS = 1;           // a longer gap between samples breaks the run off
constexpr double smallestDivisor = 1e-6;
constexpr double stopMph = 2;               // below it for longer than `stopS` ends the run
constexpr double stopS = 1;
constexpr double longestRunS = 90;
constexpr double liftMph = 5;               // a drop below the peak after the 1/4 mile ends the run
constexpr double rollAbandonMph = 2;        // below a roll's start speed by more abandons it

constexpr double sixtyFt = 60, eighthFt = 660, quarterFt = 1320;

const std::string readyText = "ready - launch when you are";

std::string fileName(const std::optional<std::string>& kind, std::string_view extension) {
  return "perf" + (kind ? "-" + *kind : std::string()) + std::string(extension);
}

/// The fraction of the step from `before` to `after` at which `mark` is passed.
double fraction(double mark, double before, double after) {
  // Passing 60 mph between samples of 58 and 62 gives (60 - 58) / 4 = 0.5. The floor on the
  // divisor keeps a step without change from dividing by zero.
  return (mark - before) / std::max(after - before, smallestDivisor);
}

// A sample exactly on the mark passes it, and the next step, which starts on the mark, does not,
// so one pass cannot match twice.
bool crossed(double mark, double before, double after) { return before < mark && after >= mark; }

/// Keeps the highest throttle seen in the launch window, `sinceStart` seconds into a run or roll.
void holdLaunchThrottle(double& held, double throttle, double sinceStart) {
  if (sinceStart <= launchWindowS && !std::isnan(throttle) && (std::isnan(held) || throttle > held)) held = throttle;
}

}  // namespace

PerfMeter::PerfMeter(const std::filesystem::path& folder, std::optional<std::string> kind, double minThrottle,
                     double rolloutFt)
    : kind_(std::move(kind)),
      minThrottle_(minThrottle),
      rolloutFt_(rolloutFt),
      bestsFile_(folder / fileName(kind_, ".txt")),
      csvPath_(folder / fileName(kind_, ".csv")),
      rolls_{Roll{"r60130", "60 - 130 mph", 60, 130}, Roll{"r40100", "40 - 100 mph", 40, 100}},
      status_("waiting for a standstill") {
  // Has to come last: it reads through the bests file's path and fills the rolls by key, so both
  // must exist already.
  loadBests();
}

void PerfMeter::feed(std::string_view label, double t, double mph, double throttle, double da) {
  if (std::isnan(t) || std::isnan(mph) || mph < 0) return;
  std::lock_guard guard(lock_);
  mph_ = mph;
  const double prevT = prevT_;
  const double prevV = prevV_;
  prevT_ = t;
  prevV_ = mph;

  const double dt = t - prevT;
  // On the first sample only the test of `prevT` catches it, as comparisons with not-a-number are
  // false. The sample has been stored above in any case, so the next one measures from it.
  if (std::isnan(prevT) || t <= prevT || dt > longestGapS) {
    if (dt > longestGapS) {
      running_ = false;
      current_.reset();
    }
    return;
  }
  updateRolls(prevT, prevV, t, mph, throttle);
  if (!running_) {
    if (mph < launchMph) {
      armed_ = true;
      status_ = sticky_.value_or(readyText);
    }
    // The launching sample goes on to `advanceRun` below, so the distance covered in that first
    // step is not lost.
    if (armed_ && prevV < launchMph && mph >= launchMph) launch(label, prevT, prevV, t, mph, throttle, da);
    if (!running_) return;
  }
  if (current_) advanceRun(prevT, prevV, t, mph, throttle);
}

void PerfMeter::launch(std::string_view label, double prevT, double prevV, double t, double mph, double throttle,
                       double da) {
  PerfRun run;
  run.when = std::chrono::system_clock::now();
  run.source = label;
  run.da = da;
  current_ = std::move(run);
  running_ = true;
  armed_ = false;
  dist_ = prevDist_ = peak_ = 0;
  launchThrottle_ = throttle;
  sticky_.reset();
  slowSince_ = notANumber;
  // From 0 to 4 mph in 0.1 s the fraction is 0.25, so the launch lies 0.025 s after the previous
  // sample.
  launchT_ = prevT + (t - prevT) * fraction(launchMph, prevV, mph);  // the moment the speed passed 1 mph
  rolloutT_ = 0;
  status_ = "launched";
}

void PerfMeter::advanceRun(double prevT, double prevV, double t, double mph, double throttle) {
  PerfRun& run = *current_;
  const double elapsed = t - launchT_;
  const double prevElapsed = prevT - launchT_;
  const auto timeAt = [&](double f) { return prevElapsed + (elapsed - prevElapsed) * f; };

  prevDist_ = dist_;
  // Mean speed of the step times its length: 0.1 s from 40 to 44 mph adds 0.1 * 42 * 1.4667 = 6.16
  // ft.
  dist_ += (t - prevT) * (mph + prevV) / 2 * feetPerSecondPerMph;
  peak_ = std::max(peak_, mph);
  run.peakMph = peak_;
  holdLaunchThrottle(launchThrottle_, throttle, elapsed);
  run.launchThrottle = launchThrottle_;
  run.seconds = elapsed;

  // A `rolloutT_` of 0 means not reached yet; with no rollout set it stays 0 and `finishRun`
  // subtracts nothing.
  if (rolloutFt_ > 0 && rolloutT_ == 0 && crossed(rolloutFt_, prevDist_, dist_)) {
    const double at = timeAt(fraction(rolloutFt_, prevDist_, dist_));
    if (!std::isnan(at)) rolloutT_ = at;
  }
  const auto speedMark = [&](double& figure, double markMph) {
    // Only the first pass counts: a dip below the mark and a second pass leave the figure alone.
    if (std::isnan(figure) && crossed(markMph, prevV, mph)) figure = timeAt(fraction(markMph, prevV, mph));
  };
  const auto distanceMark = [&](double& figure, double markFt, double* trap) {
    // With a rollout of 1 ft, the 60 ft mark is passed at 61 ft of `dist_`.
    const double mark = rolloutFt_ + markFt;
    if (!std::isnan(figure) || !crossed(mark, prevDist_, dist_)) return;
    const double f = fraction(mark, prevDist_, dist_);
    figure = timeAt(f);
    if (trap != nullptr) *trap = prevV + (mph - prevV) * f;
  };
  speedMark(run.t60, 60);
  speedMark(run.t100, 100);
  distanceMark(run.t60ft, sixtyFt, nullptr);
  distanceMark(run.tEighth, eighthFt, &run.trapEighth);
  distanceMark(run.tQuarter, quarterFt, &run.trapQuarter);

  status_ = "run: " + NumberText::fixed(elapsed, 1) + " s, " + NumberText::fixed(mph, 0) + " mph, " +
            NumberText::fixed(dist_, 0) + " ft";

  const bool lifted = !std::isnan(run.tQuarter) && peak_ - liftMph > mph;
  if (mph < stopMph) {
    if (std::isnan(slowSince_)) slowSince_ = t;
    if (t - slowSince_ > stopS) {
      finishRun();
      // Going on could call `finishRun` a second time, which would put the ready text over a "not
      // counted" status.
      return;
    }
  } else {
    slowSince_ = notANumber;
  }
  if (elapsed > longestRunS || lifted) finishRun();
}

bool PerfMeter::counts(double launchThrottle) const {
  // An unknown throttle counts; only a known one below a set minimum rejects the run or roll.
  return !(minThrottle_ > 0 && !std::isnan(launchThrottle) && launchThrottle < minThrottle_);
}

void PerfMeter::finishRun() {
  running_ = false;
  std::optional<PerfRun> finished = std::exchange(current_, std::nullopt);
  status_ = readyText;
  // A run that timed nothing leaves no trace: no log row, and the last counted and ignored runs
  // stay.
  if (!finished || !finished->hasTimes()) return;
  PerfRun& run = *finished;

  // A rollout passed at 0.25 s turns a 60 mph time of 4.10 s into 3.85 s. Trap speeds are not
  // times and stay as they are; the floor covers a mark passed before the rollout point.
  if (rolloutT_ > 0) {
    for (double* time : {&run.t60, &run.t100, &run.t60ft, &run.tEighth, &run.tQuarter}) {
      if (!std::isnan(*time)) *time = std::max(*time - rolloutT_, 0.0);
    }
  }
  if (!counts(run.launchThrottle)) {
    // `feed` shows this text in place of the ready text while the car stands, until the next
    // launch or a discard.
    sticky_ = "not counted - launched at " + NumberText::fixed(run.launchThrottle, 0) + "% throttle (needs " +
              NumberText::fixed(minThrottle_, 0) + "%)";
    status_ = *sticky_;
    ignored_ = std::move(run);
    return;
  }
  sticky_.reset();
  for (const PerfMetric& metric : PerfMetric::all()) {
    const double figure = metric.read(run);
    // A not-a-number stored as a best could never be beaten, since every comparison with it is
    // false.
    if (std::isnan(figure)) continue;
    const auto [entry, added] = best_.try_emplace(std::string(metric.key), figure);
    if (!added && (metric.lowerIsBetter ? figure < entry->second : figure > entry->second)) entry->second = figure;
  }
  last_ = run;
  saveBests();
  appendRunToCSV(run);
}

void PerfMeter::updateRolls(double prevT, double prevV, double t, double mph, double throttle) {
  for (Roll& roll : rolls_) {
    if (std::isnan(roll.startedAt)) {
      if (crossed(roll.from, prevV, mph)) {
        roll.startedAt = prevT + (t - prevT) * fraction(roll.from, prevV, mph);
        roll.launchThrottle = throttle;
      }
      continue;
    }
    holdLaunchThrottle(roll.launchThrottle, throttle, t - roll.startedAt);
    // A roll from 60 mph survives a dip to 58 and keeps its first start time; below that it needs
    // a new pass of 60.
    if (mph < roll.from - rollAbandonMph) {
      roll.startedAt = notANumber;
    } else if (crossed(roll.to, prevV, mph)) {
      // The start is cleared before the throttle check, so a roll that does not count ends here
      // too.
      const double startedAt = std::exchange(roll.startedAt, notANumber);
      if (!counts(roll.launchThrottle)) continue;
      const double time = prevT + (t - prevT) * fraction(roll.to, prevV, mph) - startedAt;
      roll.last = time;
      if (std::isnan(roll.best) || time < roll.best) {
        roll.best = time;
        saveBests();
      }
    }
  }
}

PerfMeter::Snapshot PerfMeter::snapshot() const {
  std::lock_guard guard(lock_);
  // Filled by position, so the order must follow the fields of `Snapshot`.
  return {last_, ignored_, best_, rolls_, mph_, running_, status_};
}

void PerfMeter::resetBests() {
  std::lock_guard guard(lock_);
  best_.clear();
  for (Roll& roll : rolls_) roll.best = roll.last = notANumber;
  last_.reset();
  saveBests();
}

void PerfMeter::discardRun() {
  std::lock_guard guard(lock_);
  // The previous sample is kept, so the next one still has a step to measure from.
  running_ = false;
  current_.reset();
  armed_ = false;
  for (Roll& roll : rolls_) roll.startedAt = notANumber;
  sticky_.reset();
  status_ = "run discarded - come to a stop to arm again";
}

std::string PerfMeter::formatValue(std::string_view units, double value) {
  if (std::isnan(value)) return "-";
  return NumberText::fixed(value, units == "mph" ? 1 : 2);
}

}  // namespace vantrel

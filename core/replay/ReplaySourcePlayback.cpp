// Replay playback over a loaded source: the position the display tick moves, the rows it crosses,
// the danger warnings and flag-key standing of the whole recording, and the scrub bar's trace.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "danger/GaugeLag.h"
#include "meters/EngineRunTime.h"
#include "platform/NumberText.h"
#include "replay/ReplaySource.h"
#include "settings/AuxGauge.h"

namespace vantrel {
namespace {

constexpr std::array<double, 7> speedTable{0.25, 0.5, 1, 2, 4, 8, 16};

/// The trace channels of the scrub bar, the first the file has.
constexpr std::array<std::string_view, 2> traceKeys{"rpm", "speed"};

/// The shortest window the trace divides by, so a window of no length still has buckets.
constexpr double shortestWindow = 1e-9;

/// Runs of one rule text that are still growing while the recording is scanned.
class Stretches {
 public:
  /// `rule` fired in row `row` at `elapsed`: its open stretch grows when it ended at most `gap`
  /// ago; otherwise that stretch is finished and a new one opens. Rules of one text firing in one
  /// row count the row once.
  void fired(const DangerRule& rule, std::size_t row, double elapsed, double gap) {
    const auto [open, opened] = open_.try_emplace(rule.source);
    Stretch& stretch = open->second;
    if (!opened && stretch.lastRow == row) return;
    stretch.lastRow = row;
    if (!opened && gap >= elapsed - stretch.warning.end) {
      stretch.warning.end = elapsed;
      ++stretch.warning.rows;
      return;
    }
    if (!opened) finished_.push_back(std::move(stretch.warning));
    stretch.warning = {elapsed, elapsed, rule.key, rule.source, 1};
  }

  /// Every stretch, the open ones finished, by start and then by kind.
  std::vector<ReplaySource::Warning> warnings() && {
    for (auto& [text, stretch] : open_) finished_.push_back(std::move(stretch.warning));
    std::ranges::stable_sort(finished_, [](const ReplaySource::Warning& a, const ReplaySource::Warning& b) {
      if (a.start != b.start) return a.start < b.start;
      return DangerKinds::rawValue(a.kind()) < DangerKinds::rawValue(b.kind());
    });
    return std::move(finished_);
  }

 private:
  struct Stretch {
    ReplaySource::Warning warning;
    std::size_t lastRow = 0;
  };

  std::map<std::string, Stretch, std::less<>> open_;  ///< by rule text
  std::vector<ReplaySource::Warning> finished_;
};

/// Whether `has` holds every key the rule reads: its own and its conditions'.
bool hasEveryKey(const DangerRule& rule, const auto& has) {
  return has(rule.key) && std::ranges::all_of(rule.ifs, [&](const DangerRule::Cond& cond) { return has(cond.key); });
}

/// The channels a lag window is consulted on for `rules`: the conditions of the rules whose own key
/// lags. A window holding only these judges every rule exactly as one holding whole samples.
std::set<std::string, std::less<>> windowKeys(std::span<const DangerRule> rules, const GaugeLag& lag) {
  std::set<std::string, std::less<>> keys;
  for (const DangerRule& rule : rules) {
    if (!lag.lags(rule.key)) continue;
    for (const DangerRule::Cond& cond : rule.ifs) keys.insert(cond.key);
  }
  return keys;
}

/// Makes `kept` hold the values of `keys` that `values` has, reusing its entries.
void keepOnly(const ChannelValues& values, const std::set<std::string, std::less<>>& keys, ChannelValues& kept) {
  for (const std::string& key : keys) {
    const auto found = values.find(key);
    if (found != values.end()) {
      kept.insert_or_assign(key, found->second);
    } else {
      kept.erase(key);
    }
  }
}

}  // namespace

std::span<const double> ReplaySource::speeds() { return speedTable; }

double ReplaySource::duration() const {
  // A recording whose last row is older than its first (the clock was set back) plays no time:
  // a negative length would leave no position between 0 and the end.
  return t_.size() < 2 ? 0 : std::max(0.0, t_.back() - t_.front());
}

void ReplaySource::seek(double seconds) { position = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, duration()); }

bool ReplaySource::advance(double step) {
  if (!playing) return true;
  position += step * speed;
  if (!(position < duration())) {
    position = duration();
    playing = false;
    return false;
  }
  return true;
}

ChannelValues ReplaySource::currentRow() {
  findCurrentRow();
  return rowValues(index);
}

void ReplaySource::findCurrentRow() {
  const double target = (t_.empty() ? 0 : t_.front()) + position;
  if (index >= t_.size() || t_[index] > target) index = 0;
  while (index + 1 < t_.size() && t_[index + 1] <= target) ++index;
}

std::vector<ReplaySource::Crossed> ReplaySource::rowsCrossed() {
  const std::size_t previous = index;
  findCurrentRow();
  const bool steppedForward = index > previous && index - previous <= maxRowsCrossed;
  const std::size_t first = steppedForward ? previous + 1 : index;
  std::vector<Crossed> crossed;
  crossed.reserve(index - first + 1);
  for (std::size_t row = first; row <= index; ++row) crossed.push_back({t_[row], rowValues(row)});
  return crossed;
}

double ReplaySource::currentTime() const { return index < t_.size() ? t_[index] : 0; }

std::string ReplaySource::clockText(double seconds) {
  if (std::isnan(seconds) || seconds == std::numeric_limits<double>::infinity()) return "--:--";
  const double whole = std::floor(std::max(seconds, 0.0));
  const double minutes = std::floor(whole / 60);
  const auto second = static_cast<int>(std::fmod(whole, 60));
  return NumberText::fixed(minutes, 0) + (second < 10 ? ":0" : ":") + std::to_string(second);
}

std::vector<double> ReplaySource::sparkline(int buckets, double start, std::optional<double> end) {
  const auto column = traceColumn();
  if (!column || buckets <= 1 || t_.empty()) return {};
  const double windowEnd = end && !std::isnan(*end) ? std::min(*end, duration()) : duration();
  const double windowStart = std::isnan(start) || start < 0 ? 0 : start;

  const std::size_t startRow = firstRowAtOrAfter(windowStart);
  const std::size_t endRow = firstRowAtOrAfter(windowEnd);
  const std::size_t byRows = endRow >= startRow ? (endRow - startRow + 1) / 2 : 0;
  const std::size_t count = std::max<std::size_t>(std::min<std::size_t>(byRows, buckets), 2);

  std::vector<double> trace(count, 0);
  const double length = std::max(windowEnd - windowStart, shortestWindow);
  for (std::size_t i = startRow; i < t_.size() && t_[i] - t_.front() <= windowEnd; ++i) {
    const double value = row(i)[*column];
    if (std::isnan(value)) continue;
    const double place = std::floor((t_[i] - t_.front() - windowStart) / length * static_cast<double>(count));
    const auto bucket = static_cast<std::size_t>(std::clamp(place, 0.0, static_cast<double>(count - 1)));
    trace[bucket] = std::max(trace[bucket], value);
  }

  if (!sparkPeak) sparkPeak = columnPeak(*column);
  if (*sparkPeak > 0) {
    for (double& value : trace) value /= *sparkPeak;
  }
  return trace;
}

std::optional<std::size_t> ReplaySource::traceColumn() const {
  for (const std::string_view key : traceKeys) {
    const auto found = std::ranges::find(keys_, std::optional<std::string>(key));
    if (found != keys_.end()) return static_cast<std::size_t>(found - keys_.begin());
  }
  return std::nullopt;
}

double ReplaySource::columnPeak(std::size_t column) const {
  double peak = 0;
  bool any = false;
  for (std::size_t i = 0; i < t_.size(); ++i) {
    const double value = row(i)[column];
    if (std::isnan(value)) continue;
    peak = any ? std::max(peak, value) : value;
    any = true;
  }
  return peak;
}

std::size_t ReplaySource::firstRowAtOrAfter(double sinceFirst) const {
  // A plain bisection: it answers for times that run backwards too, where a library search may not.
  std::size_t low = 0;
  std::size_t high = t_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (t_[middle] - t_.front() < sinceFirst) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::vector<ReplaySource::Warning> ReplaySource::warnings(std::span<const DangerRule> rules, double gap) const {
  if (rules.empty() || t_.empty()) return {};
  GaugeLag lag(laggingKeys());
  // The window keeps only the channels it is consulted on: whole rows would judge the same, but
  // copying every channel of every row into it would double the cost of the scan.
  const auto judgedOverWindow = windowKeys(rules, lag);
  EngineRunTime runTime;
  Stretches stretches;
  RowReader rows(*this);
  ChannelValues windowed;
  for (std::size_t i = 0; i < t_.size(); ++i) {
    ChannelValues& values = rows.read(i);
    runTime.addTo(values, t_[i]);
    keepOnly(values, judgedOverWindow, windowed);
    lag.add(windowed, t_[i]);
    const double elapsed = t_[i] - t_.front();
    for (const DangerRule& rule : rules) {
      if (rule.fires(values, &lag)) stretches.fired(rule, i, elapsed, gap);
    }
  }
  return std::move(stretches).warnings();
}

std::vector<ReplaySource::KeyEntry> ReplaySource::keyEntries(std::span<const DangerRule> rules,
                                                             std::span<const Warning> warnings) const {
  auto present = keysPresent();
  present.emplace(EngineRunTime::key);
  const auto inFile = [&](std::string_view key) { return present.contains(key); };

  std::vector<KeyEntry> entries;
  std::vector<std::vector<const DangerRule*>> checkable;  // of the entries still to be settled by the rows
  for (const DangerKind kind : allDangerKinds) {
    const auto ofKind = [&](const auto& item) { return item.kind() == kind; };
    if (std::ranges::none_of(rules, ofKind)) continue;
    if (const auto count = static_cast<std::size_t>(std::ranges::count_if(warnings, ofKind)); count > 0) {
      entries.push_back({kind, Standing::flags(count)});
      checkable.emplace_back();
      continue;
    }
    std::vector<const DangerRule*> judged;
    for (const DangerRule& rule : rules) {
      if (ofKind(rule) && hasEveryKey(rule, inFile)) judged.push_back(&rule);
    }
    entries.push_back({kind, judged.empty() ? Standing::noColumn() : Standing::noData()});
    checkable.push_back(std::move(judged));
  }

  // One pass over the rows settles every kind whose rules could be judged: the first row that
  // carries all the channels of one of them shows the kind had data and never fired.
  auto unsettled = [&] { return std::ranges::any_of(checkable, [](const auto& judged) { return !judged.empty(); }); };
  RowReader rows(*this);
  for (std::size_t i = 0; i < t_.size() && unsettled(); ++i) {
    ChannelValues& values = rows.read(i);
    values.insert_or_assign(std::string(EngineRunTime::key), 0);
    const auto inRow = [&](std::string_view key) { return values.contains(key); };
    for (std::size_t e = 0; e < entries.size(); ++e) {
      auto& judged = checkable[e];
      if (std::ranges::any_of(judged, [&](const DangerRule* rule) { return hasEveryKey(*rule, inRow); })) {
        entries[e].standing = Standing::flags(0);
        judged.clear();
      }
    }
  }
  return entries;
}

std::set<std::string, std::less<>> ReplaySource::laggingKeys() { return AuxGauge::keys(AuxGauge::current()); }

}  // namespace vantrel

/*
 * Keeps recent samples in time order, trims them from the front on each `add`, and scans the rest
 * for a key's extremes, so `range` costs one lookup per kept sample.
 */
#include "danger/GaugeLag.h"

#include <cmath>
#include <iterator>

namespace vantrel {

void GaugeLag::add(const ChannelValues& values, double time) {
  if (!recent_.empty() && time < recent_.back().time) recent_.clear();
  if (!recent_.empty() && time == recent_.back().time) {
    recent_.back().values = values;
    return;
  }
  // The comparison is negated because a plain ">" would be false for a not-a-number age and keep
  // that sample.
  auto expired = recent_.begin();
  while (expired != recent_.end() && !(time - expired->time <= window)) ++expired;
  if (expired == recent_.begin()) {
    recent_.push_back({time, values});
    return;
  }
  // Copying into a dropped sample's map reuses its nodes.
  Moment reused = std::move(recent_.front());
  // The moved-from front lies inside the erased range, since `expired` is past the beginning here.
  recent_.erase(recent_.begin(), expired);
  reused.time = time;
  reused.values = values;
  recent_.push_back(std::move(reused));
}

std::optional<std::pair<double, double>> GaugeLag::range(std::string_view key) const {
  std::optional<std::pair<double, double>> range;
  for (const Moment& moment : recent_) {
    const auto found = moment.values.find(key);
    if (found == moment.values.end()) continue;
    const double value = found->second;
    // The first value found sets both ends.
    if (!range || std::isnan(value)) {
      range.emplace(value, value);
    } else {
      // A not-a-number found earlier stays: no comparison with it is true.
      if (value < range->first) range->first = value;
      if (value > range->second) range->second = value;
    }
  }
  return range;
}

}  // namespace vantrel

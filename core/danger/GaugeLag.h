#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ChannelValues.h"

namespace vantrel {

/// The samples of the last 0.3 s, kept so that a danger rule on a slow, lagging gauge (the oil
/// gauge's channels) judges its conditions over that window rather than on the one current sample:
/// oil pressure that trails the engine speed must not fire the moment the revs cross the
/// condition. A live session keeps one per poll loop, a replay one per open replay. A plain value
/// with no lock of its own.
class GaugeLag {
 public:
  /// How far back the window reaches, in seconds.
  static constexpr double window = 0.3;

  /// One sample of the window.
  struct Moment {
    double time = 0;  ///< seconds, on the caller's time base
    ChannelValues values;
  };

  /// No lagging keys, no samples.
  GaugeLag() = default;

  /// The given lagging keys, no samples.
  explicit GaugeLag(std::set<std::string, std::less<>> lagging) : lagging_(std::move(lagging)) {}

  /// Adds the sample of `time`. A time earlier than the newest sample's empties the window first
  /// (a new session, or a replay moved back); an equal time replaces the newest sample. Then every
  /// sample more than `window` older than this one (or of an age that is not a number) is dropped
  /// from the front; the new sample always stays. Reuses the storage of a dropped sample, so a
  /// steady stream of samples of the same keys allocates nothing.
  void add(const ChannelValues& values, double time);

  /// The smallest and largest value of `key` over the samples that have it; none when none has.
  /// A not-a-number value makes both not-a-number, so no condition holds over such a window.
  std::optional<std::pair<double, double>> range(std::string_view key) const;

  /// Whether rules on `key` judge their conditions over the window.
  bool lags(std::string_view key) const { return lagging_.contains(key); }

  const std::set<std::string, std::less<>>& lagging() const { return lagging_; }

  /// The samples of the window, oldest first.
  const std::vector<Moment>& recent() const { return recent_; }

 private:
  std::set<std::string, std::less<>> lagging_;
  std::vector<Moment> recent_;
};

}  // namespace vantrel

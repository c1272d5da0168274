#pragma once

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ChannelValues.h"

namespace vantrel {

/// The check that a COBB map's car-specific channels still mean what they say. On such a car
/// several quantities are read twice: from a car-specific RAM address (a COBB channel, its key
/// ending in "_ext") and as the standard parameter or computed channel (its twin). A new map can
/// move the car-specific addresses, and the COBB channels then go on giving plausible numbers that
/// mean nothing. The check compares each COBB channel with its twin over the first 100 usable
/// samples taken with the engine running, and reaches one verdict: every pair agrees, or the
/// first pair found to disagree is named.
///
/// Made after connecting a real session; fed each poll on the logger thread only, after the
/// computed channels are added. Once it has a verdict (`done`) it ignores every further feed.
class TwinCheck {
 public:
  using Keys = std::set<std::string, std::less<>>;

  /// Differences per pair before the pair is judged.
  static constexpr int samples = 100;
  /// Engine speed at or above which a sample counts.
  static constexpr double minRpm = 500;

  /// One COBB channel and its standard twin.
  struct Pair {
    std::string name;      ///< short name of the quantity ("boost")
    std::string extKey;    ///< the COBB channel's key
    std::string stdKey;    ///< the standard twin's key
    std::string units;     ///< of both
    double tolerance;      ///< the largest median difference that still agrees
    std::optional<double> ceiling;  ///< samples with either value at or above it are not compared
    std::vector<std::string> needs;  ///< keys that must all be polled for the pair to take part
    bool fullReadsOnly = false;      ///< some needed key is read only on full reads
    std::vector<double> diffs;       ///< the absolute differences collected, at most `samples`
    double median = std::numeric_limits<double>::quiet_NaN();  ///< once `diffs` is full

    /// Adds the difference of one sample when it is usable: not when the pair is complete, when
    /// `partial` and the pair needs full reads, when the twin's value is missing or not finite or
    /// the COBB value is missing, or when either is at or above the ceiling. A COBB value that is
    /// not finite differs by +infinity. Set when this was the 100th difference and `median` (the
    /// mean of the 50th and 51st smallest) has been computed.
    bool add(const ChannelValues& values, bool partial);

    /// `name` and how far apart the two are: "boost 0.12 psi apart (tolerance 0.5)", or
    /// "boost not a number (tolerance 0.5)" while the median is not finite.
    std::string summary() const;

    /// `samples` differences collected.
    bool complete() const;
    /// Complete, with the median within the tolerance.
    bool agrees() const;
  };

  /// The check for a session polling `polledKeys`, `fastKeys` of them on every poll: none when
  /// "rpm" is not polled or no pair has all its needed keys polled. The pairs, in this order:
  /// boost ("boost_ext", "boost"), MAP ("map_ext", "map"), load ("load_ext", "calc_load", which
  /// needs "maf" and "rpm") and fine knock ("fkl_ext", "fine_knock").
  static std::optional<TwinCheck> make(const Keys& polledKeys, const Keys& fastKeys);

  /// Feeds one poll's values; `partial` when the poll did not read the slow tier. Only a sample
  /// with "rpm" at or above `minRpm` counts, and none from a partial read when "rpm" is read only
  /// on full reads. Each incomplete pair takes its difference in order; the first pair to complete
  /// outside its tolerance gives the disagreement verdict at once, and when every pair is complete
  /// within tolerance the agreement verdict follows. Set exactly when this call reached the verdict.
  bool feed(const ChannelValues& values, bool partial);

  /// The pairs compared, in table order.
  const std::vector<Pair>& pairs() const { return pairs_; }
  /// "rpm" is not in the fast tier, so it is fresh only on full reads.
  bool rpmFullOnly() const { return rpmFullOnly_; }
  /// A verdict has been reached.
  bool done() const { return done_; }
  /// The verdict is a disagreement.
  bool disagrees() const { return disagrees_; }
  /// The verdict text, once `done`.
  const std::optional<std::string>& verdict() const { return verdict_; }

  /// The name a verdict gives a channel: "Boost (COBB mmHg)" for "boost_ext", "Manifold Rel
  /// Pressure" for "boost", and so on for the eight keys of the pairs; any other key itself.
  static std::string label(std::string_view key);

  /// `number` as "%.3f" without trailing zeros or a trailing point: 0.5 gives "0.5", 17 gives "17",
  /// 0.1234 gives "0.123", 0.0004 gives "0".
  static std::string numberText(double number);

  /// The warning shown while the twins disagree.
  static const std::string& disagreeWarning();

 private:
  TwinCheck() = default;

  std::string disagreement(const Pair& pair) const;
  std::string agreement() const;

  std::vector<Pair> pairs_;
  bool rpmFullOnly_ = false;
  bool done_ = false;
  bool disagrees_ = false;
  std::optional<std::string> verdict_;
};

}  // namespace vantrel

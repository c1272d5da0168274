#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "settings/ChannelValues.h"
#include "settings/ParamDef.h"
#include "settings/Roles.h"

namespace vantrel {

/// The plausibility check of a session's car-specific channels. Their RAM addresses come from
/// profiles, the atlas, RomRaider lists or a ROM search, and a wrong address gives numbers that
/// look like readings but mean nothing. During the first seconds of a session the check watches
/// every polled parameter without a capability bit and judges each by its channel's role: a DAM
/// must look like a DAM, a knock correction like a knock correction. The poll cycle switches a
/// failed channel off for the rest of the session.
///
/// A plain value used on the logger thread only. Each watched channel is judged once: all but
/// fuel pressure together on the first feed at or after `start` + `seconds`; fuel pressure, with no
/// time limit, once the engine has run for `minRunningSamples` samples.
struct SanityCheck {
  /// The default judging window, in seconds.
  static constexpr double defaultWindow = 5;
  /// Fuel pressure is judged on exactly this many values taken with the engine running.
  static constexpr int minRunningSamples = 25;

  /// A channel under watch.
  struct Watched {
    std::string key;
    std::string name;          ///< the parameter's name
    std::optional<Role> role;  ///< `Roles::role` of the key

    bool operator==(const Watched&) const = default;
  };

  /// A channel found implausible.
  struct Verdict {
    std::string key;
    std::string name;
    std::string reason;

    /// `name` + ": " + `reason`, for display.
    std::string line() const;

    bool operator==(const Verdict&) const = default;
  };

  using Values = std::map<std::string, std::vector<double>, std::less<>>;

  /// Watches the parameters of `params` (the session's polled parameters) that have no capability
  /// byte index, in order, with a judging window of `seconds`.
  SanityCheck(std::span<const ParamDef> params, double seconds);

  /// Takes one poll's values at `time` (seconds on any steady clock; the first feed sets `start`)
  /// and returns the verdicts newly found by this call, usually none. A value is collected only
  /// for a watched channel not yet judged; it counts as taken with the engine running when the
  /// values hold "rpm" above 400. Does nothing once `finished`.
  std::vector<Verdict> feed(const ChannelValues& values, double time);

  /// Every watched channel has been judged (also when nothing is watched).
  bool finished() const;

  /// Why `list` cannot be readings of a channel with `role`, or none when it can. Every value must
  /// pass the role's rule; the first that does not gives the reason:
  /// - dam: 0 to 1 and within 0.01 of a sixteenth: "a DAM must be 0 to 1 in sixteenths"
  /// - feedback and fine knock: -12 to 0.001: "knock correction must be between -12 and 0 degrees"
  /// - fuel pressure: 20 to 90: "fuel pressure must be 20 to 90 psi with the engine running"
  /// - ethanol: 0 to 100, and largest minus smallest at most 2: "ethanol must be 0 to 100 % and
  ///   hold still"
  /// - gear: a whole number 0 to 6: "a gear must be a whole number 0 to 6"
  /// - target boost, boost, requested torque and no role: no rule, but at least one finite value.
  /// A value that is not a number fails every rule. A list with no value, and a list of a channel
  /// without a rule that holds no finite value, gives "no reading in the first 5 s (the bytes are
  /// not a number)".
  static std::optional<std::string> judge(std::optional<Role> role, std::span<const double> list);

  std::vector<Watched> watched;  ///< in parameter order
  double seconds;                ///< the judging window, from the first sample
  Values values;                 ///< every value seen per watched key, in arrival order
  Values running;                ///< the values seen with the engine running, per watched key
  std::optional<double> start;   ///< the time of the first feed
  std::set<std::string, std::less<>> judged;  ///< keys judged, passed or failed
  std::vector<Verdict> failed;   ///< every failure so far, in the order found
};

}  // namespace vantrel

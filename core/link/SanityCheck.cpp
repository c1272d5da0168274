#include "link/SanityCheck.h"

#include <algorithm>
#include <cmath>

namespace vantrel {
namespace {

/// Engine speed above which a sample counts as taken with the engine running.
constexpr double runningRpm = 400;

// The text names the default window whatever window the check was made with: the engine always
// makes it with the default.
constexpr const char* noReading = "no reading in the first 5 s (the bytes are not a number)";

bool within(double value, double low, double high) { return value >= low && value <= high; }

/// What every value of a channel with a role must pass, and the reason given when one does not.
struct Rule {
  bool (*passes)(double value);
  const char* reason;
};

std::optional<Rule> ruleOf(Role role) {
  switch (role) {
    case Role::dam:
      return Rule{[](double value) {
                    const double sixteenths = 16 * value;
                    return within(value, 0, 1) && std::abs(sixteenths - std::round(sixteenths)) <= 0.01;
                  },
                  "a DAM must be 0 to 1 in sixteenths"};
    case Role::feedbackKnock:
    case Role::fineKnock:
      return Rule{[](double value) { return within(value, -12, 0.001); },
                  "knock correction must be between -12 and 0 degrees"};
    case Role::fuelPressure:
      return Rule{[](double value) { return within(value, 20, 90); },
                  "fuel pressure must be 20 to 90 psi with the engine running"};
    case Role::ethanol:
      return Rule{[](double value) { return within(value, 0, 100); }, "ethanol must be 0 to 100 % and hold still"};
    case Role::gear:
      return Rule{[](double value) { return within(value, 0, 6) && value == std::floor(value); },
                  "a gear must be a whole number 0 to 6"};
    case Role::targetBoost:
    case Role::boost:
    case Role::requestedTorque:
      break;
  }
  return std::nullopt;
}

/// Ethanol content does not move in the first seconds of a session: largest minus smallest.
double spread(std::span<const double> list) {
  const auto [smallest, largest] = std::minmax_element(list.begin(), list.end());
  return *largest - *smallest;
}

/// The values collected for `key`, none when it has no list.
std::span<const double> listOf(const SanityCheck::Values& lists, const std::string& key) {
  const auto found = lists.find(key);
  if (found == lists.end()) return {};
  return found->second;
}

}  // namespace

std::string SanityCheck::Verdict::line() const { return name + ": " + reason; }

SanityCheck::SanityCheck(std::span<const ParamDef> params, double seconds) : seconds(seconds) {
  for (const ParamDef& param : params) {
    if (!param.byteIndex) watched.push_back({param.key, param.name, Roles::role(param.key)});
  }
}

bool SanityCheck::finished() const { return judged.size() == watched.size(); }

std::vector<SanityCheck::Verdict> SanityCheck::feed(const ChannelValues& sample, double time) {
  if (finished()) return {};
  if (!start) start = time;
  const auto rpm = sample.find("rpm");
  const bool engineRunning = rpm != sample.end() && rpm->second > runningRpm;
  for (const Watched& channel : watched) {
    if (judged.contains(channel.key)) continue;
    const auto value = sample.find(channel.key);
    if (value == sample.end()) continue;
    values[channel.key].push_back(value->second);
    if (engineRunning) running[channel.key].push_back(value->second);
  }

  const double elapsed = time - *start;
  std::vector<Verdict> found;
  for (const Watched& channel : watched) {
    if (judged.contains(channel.key)) continue;
    std::span<const double> list;
    if (channel.role == Role::fuelPressure) {
      list = listOf(running, channel.key);
      if (list.size() < minRunningSamples) continue;
      list = list.first(minRunningSamples);
    } else {
      if (elapsed < seconds) continue;
      list = listOf(values, channel.key);
    }
    judged.insert(channel.key);
    if (auto reason = judge(channel.role, list)) found.push_back({channel.key, channel.name, std::move(*reason)});
  }
  failed.insert(failed.end(), found.begin(), found.end());
  return found;
}

std::optional<std::string> SanityCheck::judge(std::optional<Role> role, std::span<const double> list) {
  if (list.empty()) return noReading;
  const std::optional<Rule> rule = role ? ruleOf(*role) : std::nullopt;
  if (!rule) {
    // No rule for the value itself, but a channel that never gave a number has given no reading.
    const bool someNumber = std::any_of(list.begin(), list.end(), [](double value) { return std::isfinite(value); });
    return someNumber ? std::nullopt : std::optional<std::string>(noReading);
  }
  if (!std::all_of(list.begin(), list.end(), rule->passes)) return rule->reason;
  if (role == Role::ethanol && spread(list) > 2) return rule->reason;
  return std::nullopt;
}

}  // namespace vantrel

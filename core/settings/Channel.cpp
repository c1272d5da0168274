/*
 * Builds the display description of a channel and answers questions about its values. The
 * constructors taking a definition go through one helper that adds the catalogue's gauge range,
 * while the text and critical-key questions are passed on to Channels by key. Warning limits are
 * kept here, and the hash at the end agrees with the defaulted equality.
 */
#include "settings/Channel.h"

#include <utility>

#include "settings/Channels.h"
#include "settings/ParamDef.h"

namespace vantrel {
namespace {

constexpr double knockWarningBelow = -0.5;
constexpr double damWarningBelow = 0.95;

Channel withGaugeRange(std::string key, std::string name, std::string units, int decimals) {
  // The range must be looked up before the next line moves `key` away; one lookup serves both
  // ends.
  const auto [low, high] = Channels::gaugeRange(key);
  return Channel(std::move(key), std::move(name), std::move(units), decimals, low, high);
}

/// Mixes one more hash into a running one (the 64-bit golden-ratio mix).
void combine(std::size_t& seed, std::size_t hash) {
  // The shifted seed makes the result depend on order, so swapping a name and its units normally
  // changes the hash.
  seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

Channel::Channel(std::string key, std::string name, std::string units, int decimals, double low, double high)
    : key(std::move(key)), name(std::move(name)), units(std::move(units)), decimals(decimals), low(low), high(high) {}

Channel::Channel(const ParamDef& param) : Channel(withGaugeRange(param.key, param.name, param.units, param.decimals)) {}

Channel::Channel(const ComputedDef& computed)
    : Channel(withGaugeRange(computed.key, computed.name, computed.units, computed.decimals)) {}

std::string Channel::label() const { return name + " (" + units + ")"; }

std::string Channel::text(std::optional<double> value) const { return Channels::text(value, key); }

bool Channel::isCritical() const { return Channels::criticalKeys().contains(key); }

bool Channel::isWarning(std::optional<double> value) const {
  // An absent value never warns, and neither does NaN, since both comparisons below are false for
  // it. The limits are strict: -0.5 is quiet, -0.51 warns.
  if (!value) return false;
  if (key == "fine_knock" || key == "fbk" || key == "fkl_ext") return *value < knockWarningBelow;
  if (key == "dam_ext") return *value < damWarningBelow;
  return false;
}

}  // namespace vantrel

std::size_t std::hash<vantrel::Channel>::operator()(const vantrel::Channel& channel) const noexcept {
  const std::hash<std::string> text;
  const std::hash<double> number;
  // +0.0 turns -0 into +0, which compares equal to it.
  std::size_t seed = text(channel.key);
  vantrel::combine(seed, text(channel.name));
  vantrel::combine(seed, text(channel.units));
  vantrel::combine(seed, std::hash<int>{}(channel.decimals));
  vantrel::combine(seed, number(channel.low + 0.0));
  vantrel::combine(seed, number(channel.high + 0.0));
  return seed;
}

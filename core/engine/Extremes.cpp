#include "engine/Extremes.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "danger/GaugeLag.h"

namespace vantrel {
namespace {

bool anyFires(std::string_view key, const ChannelValues& values, std::span<const DangerRule> rules,
              const GaugeLag* lag) {
  return std::any_of(rules.begin(), rules.end(),
                     [&](const DangerRule& rule) { return rule.key == key && rule.fires(values, lag); });
}

/// Folds `value` into `extremes` under `key`, keeping the value `prefer` picks. The caller passes
/// its keys in ascending order and `at` walks `extremes` alongside them, so each key costs a step
/// rather than a search, and a new key is inserted where the walk stands.
template <class Prefer>
void fold(ChannelValues& extremes, ChannelValues::iterator& at, const std::string& key, double value, Prefer prefer) {
  int order = 1;
  while (at != extremes.end() && (order = at->first.compare(key)) < 0) ++at;
  if (at == extremes.end() || order > 0) {
    at = extremes.emplace_hint(at, key, value);
  } else if (prefer(value, at->second)) {
    at->second = value;
  }
}

}  // namespace

void Extremes::update(const ChannelValues& values, std::span<const DangerRule> rules, const GaugeLag* lag) {
  auto low = min.begin();
  auto high = max.begin();
  for (const auto& [key, value] : values) {
    if (!std::isfinite(value)) continue;
    fold(min, low, key, value, std::less<>{});
    fold(max, high, key, value, std::greater<>{});
  }

  // Keep the keys still firing rather than building a new set: most updates change nothing.
  std::erase_if(dangerNow, [&](const std::string& key) { return !anyFires(key, values, rules, lag); });
  for (const DangerRule& rule : rules) {
    if (dangerNow.contains(rule.key) || !rule.fires(values, lag)) continue;
    dangerNow.insert(rule.key);
    dangerHeld.insert(rule.key);
  }
}

void Extremes::reset() { *this = Extremes{}; }

}  // namespace vantrel

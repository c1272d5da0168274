/*
 * Looks colour words up in a small fixed table and mixes two colours channel by channel.
 */
#include "model/Theme.h"

#include <array>
#include <utility>

namespace vantrel {

Color colorNamed(std::string_view word, Color fallback) {
  static constexpr std::array<std::pair<std::string_view, Color>, 6> words = {{
      {"cyan", Theme::cyan},
      {"pink", Theme::pink},
      {"white", Theme::text},
      {"green", Theme::green},
      {"amber", Theme::amber},
      {"red", Theme::bad},
  }};
  for (const auto& [name, color] : words) {
    if (name == word) return color;
  }
  return fallback;
}

Color blendColor(Color a, Color b, double t) {
  // From 0.2 to 0.6, `t` 0.5 gives 0.4 and `t` 1.5 gives 0.8.
  const auto mix = [t](double from, double to) { return from + (to - from) * t; };
  return Theme::srgb(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

}  // namespace vantrel

#include "model/IntroTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantrel {

std::string IntroTimeline::countdownText(double t) {
  const int seconds = std::max(static_cast<int>(std::ceil(duration - t)), 0);
  char text[16];
  std::snprintf(text, sizeof text, "IN %02ds", seconds);
  return text;
}

double IntroTimeline::litSegments(double t) {
  const double share = t / duration;
  return share < 1 ? segments * std::max(share, 0.0) : segments;
}

double IntroTimeline::coverOpacity(double t) { return t < fadeInEnd ? 1 - t / fadeInEnd : 0; }

double IntroTimeline::contentOpacity(double t) {
  return t <= fadeOutStart ? 1 : std::max((duration - t) / (duration - fadeOutStart), 0.0);
}

double IntroTimeline::scanLineY(double t, int k) {
  const double phase = 0.06 * t + k / static_cast<double>(scanLines);
  const double f = phase - std::floor(phase);
  return 489 + 340 * f * f;
}

Color IntroTimeline::stepBlend(Color a, Color b, double t) {
  // The palette's colours are whole levels; start from those, not from their nearest doubles, so
  // that a level never drops by one through rounding before the cut.
  const auto channel = [t](double from, double to) {
    const double start = std::round(from * 255);
    return std::trunc(start + (std::round(to * 255) - start) * t) / 255;
  };
  return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
}

}  // namespace vantrel

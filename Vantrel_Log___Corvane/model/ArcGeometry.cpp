#include "model/ArcGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "settings/Channels.h"

namespace vantrel {

namespace {

constexpr double sideMargin = 28;  // from each side of the band to the arc's end
constexpr double narrowestChord = 10;
constexpr double widestHalfAngle = 0.999;  // as a sine: keeps the arc a little under a half circle
constexpr double shallowestDepth = 9;      // the leftmost segment's depth
constexpr double depthGrowth = 20;         // added across the arc: the rightmost is 29 deep
constexpr int labelSteps = 8;
constexpr double labelStep = 1000;
constexpr double labelOutset = 11;  // label centres outside the arc

}  // namespace

ArcGeometry::Point ArcGeometry::at(double r, double angle) const {
  return {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
}

ArcGeometry ArcGeometry::of(double width, std::optional<double> rpm) {
  ArcGeometry g;
  g.chord = std::max(width - 2 * sideMargin, narrowestChord);
  // A chord d that rises h above its ends belongs to the circle of radius d² / 8h + h / 2.
  g.radius = g.chord * g.chord / (8 * arcRise) + arcRise / 2;
  g.centre = {width / 2, arcTop + g.radius};
  const double halfAngle = std::asin(std::min(g.chord / 2 / g.radius, widestHalfAngle));
  g.startAngle = -std::numbers::pi / 2 - halfAngle;
  g.sweep = 2 * halfAngle;

  g.lit = rpm ? std::min(*rpm / scaleTop, 1.0) * segmentCount : 0;
  const double step = g.sweep / segmentCount;
  for (int i = 0; i < segmentCount; ++i) {
    const double from = g.startAngle + step * i;
    const double to = g.startAngle + step * (i + 1) - segmentGap * step;
    const double t = i / double(segmentCount - 1);
    const double inner = g.radius - (shallowestDepth + depthGrowth * t);
    Segment segment;
    segment.corners = {g.at(g.radius, from), g.at(g.radius, to), g.at(inner, to), g.at(inner, from)};
    segment.lit = g.lit >= i + 1;
    segment.fill = segment.lit ? blendColor(Theme::cyan, Theme::pink, t) : Theme::line;
    g.litCount += segment.lit;
    g.segments.push_back(segment);
  }

  for (int v = 0; v <= labelSteps; ++v) {
    g.labels.push_back({g.at(g.radius + labelOutset, g.startAngle + g.sweep * v / labelSteps),
                        Channels::wholeNumberText(v * labelStep)});
  }
  g.readout = rpm ? Channels::wholeNumberText(*rpm) : "---";
  g.subtitle = rpm ? "LIVE TACHOMETER" : "NO RPM DATA";
  return g;
}

}  // namespace vantrel

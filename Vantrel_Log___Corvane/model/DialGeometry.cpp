#include "model/DialGeometry.h"

#include <algorithm>

#include "model/GaugeFraction.h"
#include "platform/NumberText.h"

namespace vantrel {

namespace {

constexpr double bigThickness = 14;
constexpr double smallThickness = 9;
constexpr double smallestRadius = 10;
// The dial may be a little taller than wide before the area's width limits it.
constexpr double heightAllowance = 1.12;
constexpr double topGap = 2;
// cos 30°, rounded as the dial's layout has always used it: the arc's ends lie 30° below the
// horizontal, at 0.87 R either side of the centre and R / 2 below it.
constexpr double endSpread = 0.87;
constexpr double labelInset = 2;
constexpr double labelDrop = 10;
constexpr double unitsDrop = 6;
constexpr double valueWidthPerRadius = 1.5;

}  // namespace

DialGeometry DialGeometry::of(const TileState& s, bool big, double width, double height) {
  DialGeometry g;
  g.thickness = big ? bigThickness : smallThickness;
  g.radius = std::max(std::min(heightAllowance * height, width) / 2 - g.thickness / 2, smallestRadius);
  g.centre.x = width / 2;
  g.centre.y = g.thickness / 2 + g.radius + topGap;
  // A short area lifts the dial so that the arc's lower ends stay inside it.
  if (height < g.centre.y + g.radius / 2) g.centre.y = height - g.radius / 2;
  g.fraction = gaugeFraction(s);

  g.labelled = s.high > s.low;
  if (g.labelled) {
    g.lowLabel = NumberText::fixed(s.low, 0);
    g.highLabel = NumberText::fixed(s.high, 0);
  }
  const double labelY = g.centre.y + g.radius / 2 + labelDrop;
  g.lowLabelCentre = {g.centre.x - endSpread * g.radius + labelInset, labelY};
  g.highLabelCentre = {g.centre.x + endSpread * g.radius - labelInset, labelY};

  g.valueCentre = {g.centre.x, g.centre.y + (s.units.empty() ? 0 : unitsDrop)};
  g.valueWidth = valueWidthPerRadius * g.radius;
  return g;
}

}  // namespace vantrel

#pragma once

#include <string>

#include "model/TileState.h"

namespace vantrel {

/// Where the round gauge draws its dial in an area `width` × `height`: a 240° arc open at the
/// bottom, its value arc, the range's end labels and the value block in its middle. Angles turn
/// clockwise on screen (y points down) from the positive x axis.
struct DialGeometry {
  struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
  };

  static constexpr double startAngle = 150;  ///< where the track and the value arc begin
  static constexpr double trackSweep = 240;  ///< the track's extent, passing over the top

  double thickness = 0;  ///< t: the width of the arcs' strokes
  double radius = 0;     ///< R: of the arcs' centre line, never under 10
  Point centre;
  double fraction = 0;  ///< how much of the track the value arc covers, 0 to 1
  bool labelled = false;  ///< the range has a high end above its low end: its ends are labelled
  std::string lowLabel;   ///< the low end as "%.0f" writes it
  std::string highLabel;
  Point lowLabelCentre;  ///< just below the arc's left end, moved 2 towards the middle
  Point highLabelCentre;
  Point valueCentre;      ///< the value block's centre: 6 below the dial's centre when there are units
  double valueWidth = 0;  ///< the value block's width, 1.5 R

  /// The clockwise sweep of the value arc in degrees (0 when there is none).
  double valueSweep() const { return trackSweep * fraction; }

  static DialGeometry of(const TileState& s, bool big, double width, double height);
};

}  // namespace vantrel

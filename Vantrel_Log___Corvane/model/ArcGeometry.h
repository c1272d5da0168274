#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Theme.h"

namespace vantrel {

/// Where the tachometer band of width `W` draws its arc: 64 segments on a shallow circle across
/// the band, lit from the left in proportion to engine speed on a fixed 0 to 8,000 scale, with a
/// scale label every 1,000 and the engine speed as a read-out. Angles turn clockwise on screen
/// (y points down) from the positive x axis, in radians; −π/2 points straight up.
struct ArcGeometry {
  struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
  };

  /// One segment: a four-sided shape hanging inwards from the arc, its outer edge on the arc.
  struct Segment {
    std::array<Point, 4> corners;  ///< outer start, outer end, inner end, inner start
    bool lit = false;
    Color fill;  ///< cyan to pink across the arc when lit, else the line colour
  };

  struct Label {
    Point centre;
    std::string text;
  };

  static constexpr int segmentCount = 64;
  static constexpr double scaleTop = 8000;  ///< the engine speed that lights every segment
  static constexpr double arcTop = 34;      ///< the arc's highest point below the band's top
  static constexpr double arcRise = 62;     ///< from the arc's ends up to its top
  static constexpr double segmentGap = 0.22;  ///< of each segment's step, left open before the next

  double chord = 0;   ///< d: from one end of the arc to the other, never under 10
  double radius = 0;  ///< R: the circle through the ends whose chord rises 62
  Point centre;
  double startAngle = 0;  ///< the left end
  double sweep = 0;       ///< from the left end to the right end
  double lit = 0;         ///< L: how many segments' worth the engine speed covers, 0 to 64
  int litCount = 0;       ///< whole segments lit
  std::vector<Segment> segments;
  std::vector<Label> labels;  ///< "0", "1,000" ... "8,000" just outside the arc
  std::string readout;        ///< the engine speed in whole revolutions, or "---"
  std::string subtitle;       ///< "LIVE TACHOMETER", or "NO RPM DATA" without an engine speed

  /// The point at `angle` on the circle of radius `r` about the centre.
  Point at(double r, double angle) const;

  static ArcGeometry of(double width, std::optional<double> rpm);
};

}  // namespace vantrel

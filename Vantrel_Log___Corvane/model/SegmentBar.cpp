#include "model/SegmentBar.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The width every segment would have if it were not kept at 1 or wider.
double rawWidth(double width) { return (width - (SegmentBar::segments - 1) * SegmentBar::gap) / SegmentBar::segments; }

}  // namespace

int SegmentBar::lit() const {
  const double reach = fraction * segments;
  if (!(reach > 0)) return 0;  // also a fraction that is not a number
  return static_cast<int>(std::min<double>(segments, std::ceil(reach)));
}

double SegmentBar::segmentLeft(int index, double width) { return index * (rawWidth(width) + gap); }

double SegmentBar::segmentWidth(double width) { return std::max(rawWidth(width), 1.0); }

}  // namespace vantrel

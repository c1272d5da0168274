/*
 * Works out the window of the scrub track from a length, a zoom and a start. The constructor,
 * follow, pan and zoomBy all pass the start they want through clampedStart, so a window they move
 * stays inside the recording.
 */
#include "replay/ReplayTimeline.h"

#include <algorithm>
#include <cmath>

namespace vantrel {
namespace {

constexpr double edgeTolerance = 1e-9;

/// `zoom` held between 1 and the largest zoom; 1 when it is not a number.
double heldZoom(double zoom) {
  if (std::isnan(zoom)) return 1;
  return std::clamp(zoom, 1.0, ReplayTimeline::maxZoom);
}

}  // namespace

ReplayTimeline::ReplayTimeline(double length, double zoom, double centre)
    : length(std::isnan(length) || length < 0 ? 0 : length), zoom(heldZoom(zoom)) {
  start = clampedStart(centre - visible() / 2);
}

double ReplayTimeline::clampedStart(double wanted) const {
  const double latest = std::max(length - visible(), 0.0);
  // With length 100 and zoom 4 the window spans 25, so a wanted start of 90 becomes 75; NaN
  // becomes 0.
  const double earliest = std::isnan(wanted) || wanted < 0 ? 0 : wanted;
  return std::min(latest, earliest);
}

bool ReplayTimeline::contains(double time) const {
  return time >= start - edgeTolerance && time <= end() + edgeTolerance;
}

bool ReplayTimeline::follow(double position) {
  if (held) {
    if (!contains(position)) return false;
    held = false;
    return true;
  }
  if (!contains(position)) start = clampedStart(position - visible() / 2);
  return true;
}

void ReplayTimeline::pan(double newStart) {
  if (zoom <= 1) return;
  start = clampedStart(newStart);
  held = true;
}

void ReplayTimeline::zoomBy(double factor, double anchor) {
  const double before = visible();
  // The anchor's share of the window is taken before the zoom changes. With length 100, zoom 2,
  // start 20 and anchor 30 it is 0.2; a factor of 2 shrinks the span to 25 and moves the start to
  // 25. An empty recording uses the middle, which avoids dividing by zero.
  const double fraction = before > 0 ? (anchor - start) / before : 0.5;
  zoom = heldZoom(factor * zoom);
  start = clampedStart(anchor - fraction * visible());
  if (zoom <= 1) held = false;
}

void ReplayTimeline::zoomTo(double level, double anchor) { zoomBy(heldZoom(level) / zoom, anchor); }

double ReplayTimeline::time(double fraction) const {
  const double across = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  return start + across * visible();
}

}  // namespace vantrel

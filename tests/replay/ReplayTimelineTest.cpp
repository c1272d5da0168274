/*
 * Checks a time window over a recording: how much of it shows at a zoom, and where it starts after
 * following, panning and zooming. Most cases drive one window through several calls in order, so
 * each expectation builds on the state left by the one before. The expected window comes from `at`
 * and is compared as a whole, so a stray change to the start or the hold shows up too.
 */
#include "replay/ReplayTimeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Start and hold are written straight into the object, past the constructor's clamping, so an
// expected start stays exactly as typed. Length and zoom still go through the constructor.
ReplayTimeline at(double length, double zoom, double start, bool held = false) {
  ReplayTimeline timeline(length, zoom, 0);
  timeline.start = start;
  timeline.held = held;
  return timeline;
}

TEST(ReplayTimeline, Making) {
  // The third argument is the time to centre on: 100 / 4 shows 25, and 50 - 12.5 starts at 37.5.
  // Centring on 5 would start at -7.5, and on 99 at 86.5, so these are clamped to 0 and to 100 -
  // 25 = 75.
  EXPECT_EQ(ReplayTimeline(100, 4, 50), at(100, 4, 37.5));
  EXPECT_EQ(ReplayTimeline(100, 4, 5), at(100, 4, 0));
  EXPECT_EQ(ReplayTimeline(100, 4, 99), at(100, 4, 75));
  EXPECT_EQ(ReplayTimeline(-3, 2, 10), at(0, 2, 0));
  // NaN never equals itself, so this passes only if each NaN is replaced: length 0, zoom 1, start
  // 0.
  EXPECT_EQ(ReplayTimeline(nan, nan, nan), at(0, 1, 0));
  EXPECT_EQ(ReplayTimeline(100, 0.5, 50).zoom, 1);
  EXPECT_EQ(ReplayTimeline(100, 100, 50).zoom, 64);
  EXPECT_EQ(ReplayTimeline::maxZoom, 64);
}

TEST(ReplayTimeline, VisibleSpanAndEnd) {
  const auto timeline = at(100, 4, 10);
  EXPECT_EQ(timeline.visible(), 25);
  EXPECT_EQ(timeline.end(), 35);
  EXPECT_EQ(ReplayTimeline(0, 8, 0).visible(), 0);
}

TEST(ReplayTimeline, ContainsWithANanosecondToSpare) {
  const auto timeline = at(100, 4, 10);
  EXPECT_TRUE(timeline.contains(10 - 0.9e-9));
  EXPECT_FALSE(timeline.contains(10 - 1.1e-9));
  EXPECT_TRUE(timeline.contains(35 + 0.9e-9));
  EXPECT_FALSE(timeline.contains(35 + 1.1e-9));
}

TEST(ReplayTimeline, Following) {
  auto timeline = at(100, 4, 0);
  EXPECT_TRUE(timeline.follow(10));
  EXPECT_EQ(timeline, at(100, 4, 0));
  // The window ends at 25 and the playhead is half a nanosecond past it, within the tolerance of
  // `contains`, so nothing moves.
  EXPECT_TRUE(timeline.follow(25.0000000005));
  EXPECT_EQ(timeline, at(100, 4, 0));
  EXPECT_TRUE(timeline.follow(90));  // 77.5 wanted, 75 the latest start
  EXPECT_EQ(timeline, at(100, 4, 75));
  EXPECT_TRUE(timeline.follow(40));  // re-centred, not scrolled
  EXPECT_EQ(timeline, at(100, 4, 27.5));
}

TEST(ReplayTimeline, PanningHoldsUntilThePlayheadComesIn) {
  auto timeline = at(100, 4, 0);
  timeline.pan(60);
  EXPECT_EQ(timeline, at(100, 4, 60, true));
  // While held, a playhead outside 60 to 85 leaves the window alone and `follow` returns false. At
  // 70 it is inside, which ends the hold without moving the start.
  EXPECT_FALSE(timeline.follow(10));
  EXPECT_EQ(timeline, at(100, 4, 60, true));
  EXPECT_TRUE(timeline.follow(70));
  EXPECT_EQ(timeline, at(100, 4, 60, false));

  timeline.pan(-5);
  EXPECT_EQ(timeline, at(100, 4, 0, true));
  timeline.pan(nan);
  EXPECT_EQ(timeline, at(100, 4, 0, true));
  timeline.pan(500);
  EXPECT_EQ(timeline, at(100, 4, 75, true));

  auto whole = at(100, 1, 0);
  // At zoom 1 the whole recording shows and there is nowhere to pan, so no hold is set either.
  whole.pan(30);
  EXPECT_EQ(whole, at(100, 1, 0));
}

TEST(ReplayTimeline, HoldAndRelease) {
  auto timeline = at(100, 4, 0);
  timeline.hold();
  EXPECT_TRUE(timeline.held);
  timeline.release();
  EXPECT_FALSE(timeline.held);
}

TEST(ReplayTimeline, Zooming) {
  auto timeline = at(100, 1, 0);
  timeline.zoomBy(2, 30);
  EXPECT_EQ(timeline, at(100, 2, 15));  // 30 minus 0.3 times 50
  timeline.hold();
  // Zooming back out to 1 also drops the hold set just above.
  timeline.zoomBy(0.5, 30);
  EXPECT_EQ(timeline, at(100, 1, 0));

  auto deep = at(100, 64, 10);
  deep.zoomBy(2, 10);
  EXPECT_EQ(deep.zoom, 64);
  deep.zoomBy(nan, 10);
  EXPECT_EQ(deep.zoom, 1);

  auto held = at(100, 4, 60, true);
  held.zoomBy(2, 70);  // the anchor keeps its place: 40 % across
  // The visible span halves to 12.5, so the start is 70 - 0.4 * 12.5 = 65. The hold survives
  // because the window is still zoomed in.
  EXPECT_EQ(held, at(100, 8, 65, true));
}

TEST(ReplayTimeline, ZoomingToALevel) {
  auto timeline = at(100, 4, 20);
  timeline.zoomTo(0, 30);
  EXPECT_EQ(timeline.zoom, 1);
  EXPECT_EQ(timeline.start, 0);
  timeline.zoomTo(1000, 50);
  EXPECT_EQ(timeline.zoom, 64);
  timeline.zoomTo(nan, 50);
  EXPECT_EQ(timeline.zoom, 1);
}

TEST(ReplayTimeline, AnEmptyRecording) {
  auto timeline = at(0, 1, 0);
  // The visible span is 0 here, so a plain division for the anchor's place would give NaN; the
  // start must still come out as 0.
  timeline.zoomBy(4, 0);
  EXPECT_EQ(timeline, at(0, 4, 0));
  timeline.zoomBy(0.1, 5);
  EXPECT_EQ(timeline, at(0, 1, 0));
  EXPECT_TRUE(timeline.follow(0));
}

TEST(ReplayTimeline, TimeUnderAFraction) {
  const auto timeline = at(100, 4, 10);
  // 10 + 0.5 * 25 = 22.5. Fractions outside 0 to 1 are clamped to the window's edges, and NaN
  // gives the start.
  EXPECT_EQ(timeline.time(0.5), 22.5);
  EXPECT_EQ(timeline.time(1.5), 35);
  EXPECT_EQ(timeline.time(-0.2), 10);
  EXPECT_EQ(timeline.time(nan), 10);
}

}  // namespace
}  // namespace vantrel

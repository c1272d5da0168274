/*
 * Checks the arc, segments, scale labels, colours and readout that ArcGeometry::of works out from
 * a width and an optional engine speed. Each test makes its own geometry, so no state is shared.
 * Points are mostly checked by their distance and angle from the reported centre, so the later
 * checks lean on the centre and radius that the first test pins down. Heights grow downwards: the
 * top of the arc is at 34 and its ends are at 96.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "model/ArcGeometry.h"
#include "support/app/ColorText.h"

namespace vantrel::test {
namespace {

using Point = ArcGeometry::Point;

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
// As y grows downwards, a point straight above the centre has the angle −π/2, and angles increase
// from the left end over the top to the right end.
double angleOf(const ArcGeometry& g, Point p) { return std::atan2(p.y - g.centre.y, p.x - g.centre.x); }

TEST(ArcGeometry, AtTheWindowsWidthTheArcRunsFrom28ToWMinus28AndRises62) {
  const ArcGeometry g = ArcGeometry::of(1280, 4000);
  EXPECT_DOUBLE_EQ(g.chord, 1224);
  // A circle over a chord c with a rise h has the radius c² / (8h) + h / 2; with h = 62 that is c²
  // / 496 + 31, here about 3051.5.
  EXPECT_NEAR(g.radius, 1224.0 * 1224.0 / 496 + 31, 1e-9);
  EXPECT_DOUBLE_EQ(g.centre.x, 640);
  EXPECT_NEAR(g.centre.y, 34 + g.radius, 1e-9);
  // The top of the arc, and its two ends.
  EXPECT_NEAR(distance(g.centre, {640, 34}), g.radius, 1e-6);
  EXPECT_NEAR(distance(g.centre, {28, 96}), g.radius, 1e-6);
  const Point left = g.segments.front().corners[0];
  EXPECT_NEAR(left.x, 28, 1e-6);
  EXPECT_NEAR(left.y, 96, 1e-6);
  EXPECT_NEAR(g.at(g.radius, g.startAngle + g.sweep).x, 1252, 1e-6);
  EXPECT_NEAR(g.at(g.radius, g.startAngle + g.sweep).y, 96, 1e-6);
}

TEST(ArcGeometry, SixtyFourSegmentsDeepeningFrom9To29WithAGapOf22PercentOfAStep) {
  const ArcGeometry g = ArcGeometry::of(1280, std::nullopt);
  ASSERT_EQ(g.segments.size(), 64u);
  const double leftEnd = angleOf(g, {28, 96});
  const double rightEnd = angleOf(g, {1252, 96});
  // The step is measured between the known ends rather than taken from g.sweep, so a wrong sweep
  // can't hide itself here.
  const double step = (rightEnd - leftEnd) / 64;
  for (int i : {0, 1, 31, 63}) {
    const auto& c = g.segments[i].corners;
    EXPECT_NEAR(angleOf(g, c[0]), leftEnd + step * i, 1e-9) << i;
    // A segment fills 78% of its step, so even the last one stops 0.22 of a step before the right
    // end.
    EXPECT_NEAR(angleOf(g, c[1]), leftEnd + step * (i + 1) - 0.22 * step, 1e-9) << i;
    EXPECT_NEAR(distance(g.centre, c[0]), g.radius, 1e-6) << i;
    EXPECT_NEAR(distance(g.centre, c[1]), g.radius, 1e-6) << i;
    // Dividing by 63.0 keeps the fraction: segment 31 is 9 + 620 / 63, about 18.84 deep. Corners 0
    // and 1 lie on the arc, with 3 and 2 across from them.
    const double depth = 9 + 20 * i / 63.0;
    EXPECT_NEAR(distance(c[0], c[3]), depth, 1e-6) << i;
    EXPECT_NEAR(distance(c[1], c[2]), depth, 1e-6) << i;
  }
}

TEST(ArcGeometry, ScaleLabelsStand11OutsideTheArcFromItsLeftEndOverItsTopToItsRightEnd) {
  const ArcGeometry g = ArcGeometry::of(1280, std::nullopt);
  std::vector<std::string> texts;
  for (const ArcGeometry::Label& label : g.labels) texts.push_back(label.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "1,000", "2,000", "3,000", "4,000", "5,000", "6,000", "7,000",
                                             "8,000"}));
  EXPECT_NEAR(distance(g.labels[0].centre, {28, 96}), 11, 1e-6);
  // The distance of 11 would also hold for a label inside the arc; this makes sure that it stands
  // outside.
  EXPECT_LT(g.labels[0].centre.x, 28);
  EXPECT_NEAR(g.labels[4].centre.x, 640, 1e-6);
  EXPECT_NEAR(g.labels[4].centre.y, 23, 1e-6);
  EXPECT_NEAR(distance(g.labels[8].centre, {1252, 96}), 11, 1e-6);
  EXPECT_GT(g.labels[8].centre.x, 1252);
}

TEST(ArcGeometry, EngineSpeedLightsOneSegmentPer125Rpm) {
  struct Case {
    std::optional<double> rpm;
    int lit;
    const char* readout;
  };
  const Case cases[] = {
      {std::nullopt, 0, "---"}, {-500, 0, "-500"},    {-1234.5, 0, "-1,235"}, {0, 0, "0"},
      {124, 0, "124"},          {124.99, 0, "125"},   {125, 1, "125"},        {249.9, 1, "250"},
      {250, 2, "250"},          {3250.4, 26, "3,250"}, {3250.6, 26, "3,251"}, {4000, 32, "4,000"},
      {7999, 63, "7,999"},      {8000, 64, "8,000"},  {9000, 64, "9,000"},
  };
  for (const Case& c : cases) {
    const ArcGeometry g = ArcGeometry::of(1280, c.rpm);
    const std::string what = c.rpm ? std::to_string(*c.rpm) : "none";
    EXPECT_EQ(g.litCount, c.lit) << what;
    EXPECT_EQ(g.readout, c.readout) << what;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(g.segments[i].lit, i < c.lit) << what << " segment " << i;
    EXPECT_EQ(g.subtitle, c.rpm ? "LIVE TACHOMETER" : "NO RPM DATA") << what;
  }
  EXPECT_DOUBLE_EQ(ArcGeometry::of(1280, 4000).lit, 32);
  EXPECT_DOUBLE_EQ(ArcGeometry::of(1280, 9000).lit, 64);
}

TEST(ArcGeometry, LitSegmentsRunFromCyanToPinkAndUnlitOnesAreLineColoured) {
  const ArcGeometry all = ArcGeometry::of(1280, 8000);
  EXPECT_EQ(hexText(all.segments[0].fill), "#46E6E0");
  // Each channel is mixed by itself: red 70 + 185 × 31 / 63 ≈ 161, which is A1. The colour follows
  // the segment's place on the arc and not the number lit, so it is the same at 4000 below.
  EXPECT_EQ(hexText(all.segments[31].fill), "#A1A7CE");  // 31/63 of the way
  EXPECT_EQ(hexText(all.segments[63].fill), "#FF65BC");
  const ArcGeometry half = ArcGeometry::of(1280, 4000);
  EXPECT_EQ(hexText(half.segments[31].fill), "#A1A7CE");
  EXPECT_EQ(hexText(half.segments[32].fill), "#263551");
  EXPECT_EQ(hexText(half.segments[63].fill), "#263551");
}

TEST(ArcGeometry, ANarrowBandKeepsAChordOf10) {
  // The chord is the width less 56 but at least 10: 65 would leave 9 and is raised, 67 leaves 11.
  for (const auto& [width, chord] : {std::pair{40.0, 10.0}, {65.0, 10.0}, {66.0, 10.0}, {67.0, 11.0}}) {
    const ArcGeometry g = ArcGeometry::of(width, 4000);
    EXPECT_DOUBLE_EQ(g.chord, chord) << width;
    EXPECT_DOUBLE_EQ(g.centre.x, width / 2) << width;
    EXPECT_EQ(g.segments.size(), 64u);
    // The chord still rises 62 from its ends to the top of the arc.
    EXPECT_NEAR(distance(g.centre, {width / 2 - chord / 2, 96}), g.radius, 1e-9) << width;
  }
}

TEST(ArcGeometry, AChordOf124WouldMakeAHalfCircleAndIsHeldJustShortOfIt) {
  // 124 is twice the rise: the circle through the ends would have them level with its centre.
  const ArcGeometry g = ArcGeometry::of(180, std::nullopt);
  // 180 − 56 = 124, and 124² / 496 + 31 = 62, so half the chord over the radius is exactly 1; the
  // sine is held at 0.999 to keep the sweep below π.
  EXPECT_DOUBLE_EQ(g.chord, 124);
  EXPECT_DOUBLE_EQ(g.radius, 62);
  EXPECT_NEAR(g.sweep, 2 * 1.5260712396, 1e-9);  // twice asin 0.999
  EXPECT_LT(g.sweep, std::numbers::pi);
  EXPECT_NEAR(g.startAngle, -std::numbers::pi / 2 - 1.5260712396, 1e-9);
}

}  // namespace
}  // namespace vantrel::test

/*
 * Checks where DialGeometry::of places a gauge's dial, labels and value block in a given area, and
 * how much of the dial a reading fills. The gauge helper builds a tile state with units and a
 * range, which a test may alter before handing it over. Thickness leads to the radius, the radius
 * to the centre, and the label positions follow from both, so one wrong early number shows up in
 * many checks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/DialGeometry.h"

namespace vantrel::test {
namespace {

TileState gauge(double low, double high, std::optional<double> reading) {
  TileState s;
  s.units = "psi";
  s.value = "1";
  s.low = low;
  s.high = high;
  s.reading = reading;
  return s;
}

TEST(DialGeometry, ABigDialFillsItsAreaBelowTheTop) {
  // min(1.12 × 150, 200) / 2 − 14 / 2 = 77; the centre 7 + 77 + 2 down.
  const DialGeometry g = DialGeometry::of(gauge(0, 100, 50), true, 200, 150);
  EXPECT_DOUBLE_EQ(g.thickness, 14);
  EXPECT_DOUBLE_EQ(g.radius, 77);
  EXPECT_DOUBLE_EQ(g.centre.x, 100);
  EXPECT_DOUBLE_EQ(g.centre.y, 86);
  EXPECT_DOUBLE_EQ(g.fraction, 0.5);
  EXPECT_DOUBLE_EQ(g.valueSweep(), 120);
  EXPECT_DOUBLE_EQ(g.lowLabelCentre.x, 100 - 0.87 * 77 + 2);
  // The dial spans 240°, so its lower ends lie 30° below the level of the centre, half a radius
  // down (38.5) and about 0.87 of a radius to each side. The labels hang 10 below those ends.
  EXPECT_DOUBLE_EQ(g.lowLabelCentre.y, 86 + 38.5 + 10);
  EXPECT_DOUBLE_EQ(g.highLabelCentre.x, 100 + 0.87 * 77 - 2);
  EXPECT_DOUBLE_EQ(g.highLabelCentre.y, 134.5);
  EXPECT_DOUBLE_EQ(g.valueWidth, 115.5);
}

TEST(DialGeometry, ASmallDialIsThinnerAndLimitedByTheNarrowerSide) {
  // min(1.12 × 200, 120) / 2 − 4.5 = 55.5.
  const DialGeometry g = DialGeometry::of(gauge(0, 100, 50), false, 120, 200);
  EXPECT_DOUBLE_EQ(g.thickness, 9);
  EXPECT_DOUBLE_EQ(g.radius, 55.5);
  EXPECT_DOUBLE_EQ(g.centre.x, 60);
  EXPECT_DOUBLE_EQ(g.centre.y, 4.5 + 55.5 + 2);
}

TEST(DialGeometry, ATinyAreaKeepsARadiusOfTenAndLiftsTheDial) {
  const DialGeometry g = DialGeometry::of(gauge(0, 100, 50), false, 10, 10);
  EXPECT_DOUBLE_EQ(g.radius, 10);
  // The centre is the smaller of thickness / 2 + radius + 2 and height − radius / 2. The two meet
  // at a height of 21.5, where both give 16.5; below that the second one wins.
  EXPECT_DOUBLE_EQ(g.centre.y, 10 - 5);  // not 4.5 + 10 + 2: the lower ends would leave the area
  // Just tall enough: the centre stays where the top puts it.
  const DialGeometry fits = DialGeometry::of(gauge(0, 100, 50), false, 10, 21.5);
  EXPECT_DOUBLE_EQ(fits.centre.y, 16.5);
  const DialGeometry lifted = DialGeometry::of(gauge(0, 100, 50), false, 10, 21.4);
  EXPECT_DOUBLE_EQ(lifted.centre.y, 21.4 - 5);
}

TEST(DialGeometry, TheValueArcCoversTheReadingsShareOfTheRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double low, high;
    std::optional<double> reading;
    double fraction;
  };
  // The share is (reading − low) / (high − low), held from 0 to 1. A range that is empty or upside
  // down has to be caught first: 15 between 20 and 10 would otherwise come out as a plausible 0.5.
  // A NaN needs its own care too, since comparisons with it are false and a plain clamp lets it
  // through.
  const Case cases[] = {
      {"at low", 10, 20, 10, 0},          {"below low", 10, 20, 3, 0},    {"a quarter", 10, 20, 12.5, 0.25},
      {"at high", 10, 20, 20, 1},         {"above high", 10, 20, 99, 1},  {"high equal to low", 10, 10, 10, 0},
      {"high below low", 20, 10, 15, 0},  {"no reading", 10, 20, std::nullopt, 0}, {"not a number", 10, 20, nan, 0},
  };
  for (const Case& c : cases) {
    const DialGeometry g = DialGeometry::of(gauge(c.low, c.high, c.reading), true, 200, 150);
    EXPECT_DOUBLE_EQ(g.fraction, c.fraction) << c.what;
    EXPECT_DOUBLE_EQ(g.valueSweep(), 240 * c.fraction) << c.what;
  }
  TileState disabled = gauge(10, 20, 15);
  disabled.disabled = true;
  // 15 would be half of this range, so the 0 comes from the disabled flag alone.
  EXPECT_EQ(DialGeometry::of(disabled, true, 200, 150).fraction, 0);
}

TEST(DialGeometry, TheRangeEndsAreLabelledWithoutDecimals) {
  const DialGeometry percent = DialGeometry::of(gauge(0, 100, 50), true, 200, 150);
  EXPECT_TRUE(percent.labelled);
  EXPECT_EQ(percent.lowLabel, "0");
  EXPECT_EQ(percent.highLabel, "100");

  const DialGeometry rounded = DialGeometry::of(gauge(-14.7, 2.5, 0), true, 200, 150);
  EXPECT_EQ(rounded.lowLabel, "-15");
  EXPECT_EQ(rounded.highLabel, "2");  // "%.0f" rounds a tie to even

  // Without a rising range both labels stay empty, matching the zero fraction that such a range
  // gives.
  for (const auto& [low, high] : {std::pair{5.0, 5.0}, std::pair{9.0, 1.0}}) {
    const DialGeometry none = DialGeometry::of(gauge(low, high, 5), true, 200, 150);
    EXPECT_FALSE(none.labelled);
    EXPECT_EQ(none.lowLabel, "");
    EXPECT_EQ(none.highLabel, "");
  }
}

TEST(DialGeometry, TheValueBlockSitsLowerWithUnitsAlsoWhenDisabled) {
  TileState s = gauge(0, 100, 50);
  // Units move the block 6 down from the centre at 86. Only their text counts: disabling the tile
  // changes nothing, clearing the units takes the 6 away.
  EXPECT_DOUBLE_EQ(DialGeometry::of(s, true, 200, 150).valueCentre.y, 86 + 6);
  s.disabled = true;
  EXPECT_DOUBLE_EQ(DialGeometry::of(s, true, 200, 150).valueCentre.y, 86 + 6);
  s.units = "";
  EXPECT_DOUBLE_EQ(DialGeometry::of(s, true, 200, 150).valueCentre.y, 86);
  EXPECT_DOUBLE_EQ(DialGeometry::of(s, true, 200, 150).valueCentre.x, 100);
}

}  // namespace
}  // namespace vantrel::test

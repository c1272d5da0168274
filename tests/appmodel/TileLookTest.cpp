/*
 * Checks what a tile shows for a given state, hover and flash phase: its colours, sizes, tags,
 * min/max line and lit bar segments, and then the arithmetic of the bar itself. Most tile tests
 * take the full state from reading(), change the fields they are about and compare what
 * TileLook::of() returns. Several set fields that compete, to pin down which one wins: disabled
 * over danger, hover over the red border, danger over a colour of the tile's own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/SegmentBar.h"
#include "model/TileLook.h"
#include "support/app/ColorText.h"

namespace vantrel::test {
namespace {

// Expected colours as hex text, independent of the Theme constants that the looks are made from.
const char* const bad = "#FF625D";
const char* const panel = "#111A2C";
const char* const line = "#263551";
const char* const dim = "#A0B1C9";
const char* const text = "#F0F7FF";
const char* const white = "#FFFFFF";
const char* const cyan = "#46E6E0";
const char* const pink = "#FF65BC";

// A tile with a reading, units, both extremes and a pink accent: everything a look can show.
TileState reading(double value) {
  // The text shown stays "12.0" whatever number is passed in: `reading` drives the bar, `value` is
  // only displayed. The range from -15 to 25 is 40 wide, so a reading of 5 lies at (5 + 15) / 40 =
  // 0.5.
  TileState s;
  s.caption = "Boost";
  s.units = "psi";
  s.value = "12.0";
  s.reading = value;
  s.low = -15;
  s.high = 25;
  s.min = "-10.2";
  s.max = "18.4";
  s.accent = Theme::pink;
  return s;
}

TEST(TileLook, APlainTileShowsItsAccentOnTheBigTileOnly) {
  const TileState s = reading(5);
  // The first two arguments are both true for the big tile with its bar and both false for the
  // small one. The third is the hover and the last the flash phase, which has no effect here
  // because the tile is not in danger.
  const TileLook big = TileLook::of(s, true, true, false, true);
  EXPECT_FALSE(big.flash);
  EXPECT_EQ(hexText(big.background), panel);
  EXPECT_EQ(hexText(big.border), line);
  EXPECT_EQ(big.borderWidth, 1);
  EXPECT_EQ(hexText(big.strip), pink);
  EXPECT_EQ(big.stripWidth, 46);
  EXPECT_EQ(hexText(big.caption), pink);
  EXPECT_NEAR(big.captionPixels, 12, 1e-12);
  EXPECT_EQ(hexText(big.value), text);
  EXPECT_NEAR(big.valuePixels, 45.333, 1e-3);
  EXPECT_TRUE(big.showUnits);
  EXPECT_EQ(hexText(big.units), dim);
  EXPECT_TRUE(big.showMinMax);
  EXPECT_EQ(hexText(big.minMaxLabel), dim);
  EXPECT_EQ(hexText(big.minMaxNumber), text);
  EXPECT_NEAR(big.minMaxPixels, 11.333, 1e-3);
  EXPECT_TRUE(big.showBar);
  EXPECT_EQ(hexText(big.gaugeColor), pink);
  EXPECT_EQ(big.litSegments, 12);  // 5 is halfway from -15 to 25
  EXPECT_FALSE(big.showNoteTag);
  EXPECT_FALSE(big.showPeakTag);

  // The same state on a small tile: the strip keeps the accent but the caption loses it, and
  // without a bar no segment is lit although the reading is at half.
  const TileLook small = TileLook::of(s, false, false, false, true);
  EXPECT_EQ(small.stripWidth, 24);
  EXPECT_EQ(hexText(small.strip), pink);
  EXPECT_EQ(hexText(small.caption), dim);
  EXPECT_NEAR(small.captionPixels, 10.667, 1e-3);
  EXPECT_NEAR(small.valuePixels, 25.333, 1e-3);
  EXPECT_EQ(small.minMaxPixels, 10);
  EXPECT_FALSE(small.showBar);
  EXPECT_EQ(small.litSegments, 0);
}

TEST(TileLook, ADisabledTileIsDimAndNeverFlashesEvenInDanger) {
  // The reading is at the top of the range and each alarm flag is set, so a look that missed the
  // disabled flag would light the bar, flash or show a tag.
  TileState s = reading(25);
  s.disabled = true;
  s.danger = true;
  s.alert = true;
  s.held = true;
  s.tag = "UNCONFIRMED";
  for (const bool flashOn : {false, true}) {
    const TileLook look = TileLook::of(s, true, true, false, flashOn);
    EXPECT_FALSE(look.flash);
    EXPECT_EQ(hexText(look.caption), dim);
    EXPECT_EQ(hexText(look.value), dim);
    EXPECT_EQ(hexText(look.strip), line);
    EXPECT_EQ(hexText(look.gaugeColor), line);
    EXPECT_EQ(hexText(look.track), line);
    EXPECT_EQ(look.trackOpacity, 1);
    EXPECT_FALSE(look.showUnits);
    EXPECT_FALSE(look.showNoteTag);
    EXPECT_FALSE(look.showPeakTag);
    EXPECT_FALSE(look.showMinMax);
    EXPECT_EQ(look.litSegments, 0);
    // Only rules out the red fill of a flash.
    EXPECT_NE(hexText(look.background), bad);
  }
}

TEST(TileLook, DangerFollowsTheFlashPhase) {
  TileState s = reading(24);
  s.danger = true;
  s.held = true;

  // The phase between flashes: the red border, 2 wide, and the red value stay, so the danger
  // remains visible, while background and strip look as usual.
  const TileLook steady = TileLook::of(s, true, true, false, false);
  EXPECT_FALSE(steady.flash);
  EXPECT_EQ(hexText(steady.border), bad);
  EXPECT_EQ(steady.borderWidth, 2);
  EXPECT_EQ(hexText(steady.background), panel);
  EXPECT_EQ(hexText(steady.value), bad);
  EXPECT_EQ(hexText(steady.strip), pink);
  EXPECT_EQ(hexText(steady.minMaxNumber), bad);  // held
  EXPECT_TRUE(steady.showPeakTag);

  // The lit phase fills the tile with red, so what is drawn on it turns white; the red value of
  // the other phase would vanish.
  const TileLook lit = TileLook::of(s, true, true, false, true);
  EXPECT_TRUE(lit.flash);
  EXPECT_EQ(hexText(lit.background), bad);
  EXPECT_EQ(hexText(lit.border), bad);
  EXPECT_EQ(lit.borderWidth, 2);
  for (const Color c : {lit.strip, lit.caption, lit.value, lit.units, lit.minMaxLabel, lit.minMaxNumber, lit.gaugeColor,
                        lit.track}) {
    EXPECT_EQ(hexText(c), white);
  }
  // Lit segments and track are both white now, so the opacity alone tells them apart.
  EXPECT_NEAR(lit.trackOpacity, 0.47, 1e-12);
}

TEST(TileLook, AnAlertWithoutDangerIsDeepRedWithAThinRedBorder) {
  TileState s = reading(-0.8);
  s.alert = true;
  // The flash phase is on, yet an alert alone does not flash. Its border is 1 wide, against 2 for
  // danger.
  const TileLook look = TileLook::of(s, true, true, false, true);
  EXPECT_FALSE(look.flash);
  EXPECT_EQ(hexText(look.background), "#311823");
  EXPECT_EQ(hexText(look.border), bad);
  EXPECT_EQ(look.borderWidth, 1);
  EXPECT_EQ(hexText(look.strip), bad);
  EXPECT_EQ(hexText(look.caption), bad);
  EXPECT_EQ(hexText(look.value), bad);
  EXPECT_EQ(hexText(look.gaugeColor), bad);
  // `held` is not set here, so the red comes from the alert itself.
  EXPECT_EQ(hexText(look.minMaxNumber), bad);
}

TEST(TileLook, HoverWinsTheBorderAndThickensIt) {
  TileState s = reading(24);
  s.danger = true;
  for (const bool flashOn : {false, true}) {
    const TileLook look = TileLook::of(s, false, false, true, flashOn);
    EXPECT_EQ(hexText(look.border), cyan);
    EXPECT_EQ(look.borderWidth, 2);
  }
  // Danger already has a border 2 wide, so only this plain tile, normally at 1, shows that
  // hovering thickens it.
  const TileLook plain = TileLook::of(reading(0), false, false, true, false);
  EXPECT_EQ(hexText(plain.border), cyan);
  EXPECT_EQ(plain.borderWidth, 2);
}

TEST(TileLook, AnOwnColourWordColoursTheValue) {
  TileState s = reading(0);
  // The value takes the tile's accent, pink here, in place of the usual text colour.
  s.colorValue = true;
  EXPECT_EQ(hexText(TileLook::of(s, false, false, false, false).value), pink);
  s.danger = true;  // the alert colour still wins
  EXPECT_EQ(hexText(TileLook::of(s, false, false, false, false).value), bad);
}

TEST(TileLook, TagsAndTheMinMaxLineShowWhenThereIsSomethingToShow) {
  TileState s = reading(0);
  s.tag = "UNCONFIRMED";
  s.held = true;
  const TileLook both = TileLook::of(s, true, false, false, false);
  EXPECT_TRUE(both.showNoteTag);
  EXPECT_TRUE(both.showPeakTag);

  s.min = "";
  // One extreme is enough for the line; it goes only when both are empty.
  EXPECT_TRUE(TileLook::of(s, true, false, false, false).showMinMax);
  s.max = "";
  EXPECT_FALSE(TileLook::of(s, true, false, false, false).showMinMax);
  s.units = "";
  EXPECT_FALSE(TileLook::of(s, true, false, false, false).showUnits);
}

TEST(TileLook, TheBarLightsSegmentsOnlyForAReadingInARealRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double low, high;
    std::optional<double> reading;
    int lit;
  };
  // The count is rounded up, so 0.01 of 100 already lights a segment, and it is held between 0 and
  // 24. An empty or reversed range, no reading and NaN light nothing. NaN must be caught early, as
  // converting it to an int is undefined in C++.
  const Case cases[] = {
      {"at low", 0, 100, 0, 0},           {"just above low", 0, 100, 0.01, 1}, {"a hundredth", 0, 100, 1, 1},
      {"half", 0, 100, 50, 12},           {"full", 0, 100, 100, 24},          {"below low", 0, 100, -5, 0},
      {"above high", 0, 100, 500, 24},    {"high equal to low", 50, 50, 50, 0}, {"high below low", 100, 0, 50, 0},
      {"no reading", 0, 100, std::nullopt, 0}, {"reading not a number", 0, 100, nan, 0},
      {"infinite range", 0, std::numeric_limits<double>::infinity(), 5, 0},
  };
  for (const Case& c : cases) {
    TileState s = reading(0);
    s.low = c.low;
    s.high = c.high;
    s.reading = c.reading;
    EXPECT_EQ(TileLook::of(s, true, true, false, false).litSegments, c.lit) << c.what;
  }
}

TEST(SegmentBar, LightsASegmentAsSoonAsTheFractionPassesItsStart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The fraction times 24, rounded up and limited to 0 to 24: 0.97 gives 23.28 and so 24 segments,
  // 1/24 gives exactly 1, and a hair more starts the second.
  const std::pair<double, int> cases[] = {{0, 0},         {0.01, 1},       {0.5, 12}, {1, 24},
                                          {1.0 / 24, 1},  {1.0 / 24 + 1e-9, 2}, {23.0 / 24, 23},
                                          {0.97, 24},     {-0.2, 0},       {7, 24},   {nan, 0}};
  for (const auto& [fraction, lit] : cases) {
    EXPECT_EQ((SegmentBar{.fraction = fraction, .color = Theme::cyan}.lit()), lit) << fraction;
  }
}

TEST(SegmentBar, TwentyFourSegmentsWithGapsOfThree) {
  // 24 segments of 8 and 23 gaps of 3 fill 261.
  EXPECT_DOUBLE_EQ(SegmentBar::segmentWidth(261), 8);
  // Each segment starts 8 + 3 = 11 after the one before. The last starts at 23 * 11 = 253 and ends
  // at 261, flush with the bar's right edge.
  EXPECT_DOUBLE_EQ(SegmentBar::segmentLeft(0, 261), 0);
  EXPECT_DOUBLE_EQ(SegmentBar::segmentLeft(1, 261), 11);
  EXPECT_DOUBLE_EQ(SegmentBar::segmentLeft(23, 261), 253);
  // Too narrow for the gaps: segments stay 1 wide.
  EXPECT_DOUBLE_EQ(SegmentBar::segmentWidth(40), 1);
  // The 23 gaps take 69. The 24 left over make segments of exactly 1, where the lower limit
  // begins; 48 left over make them 2.
  EXPECT_DOUBLE_EQ(SegmentBar::segmentWidth(69 + 24), 1);
  EXPECT_DOUBLE_EQ(SegmentBar::segmentWidth(69 + 48), 2);
}

}  // namespace
}  // namespace vantrel::test

/*
 * Pins down the intro's animation as functions of the elapsed seconds t, so the checks need no
 * window, timer or model. Exact values sit on the borders (0.999 and 1, 9.6 and 9.7) because a
 * change from flooring to rounding, or a lost clamp, shows up there first. Times before 0 or past
 * 10 hold the end values. The last test leaves time aside and takes a blend position from 0 to 1.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "model/IntroTimeline.h"
#include "model/Theme.h"

namespace vantrel::test {
namespace {

struct CountdownCase {
  double t;
  const char* text;
};

TEST(IntroTimeline, TheCountdownShowsTheWholeSecondsLeftInTwoDigits) {
  // The text floors t and subtracts it from ten: 8.999 gives 10 - 8 = 2, and 9.99 still gives 1.
  // From 10 on it stays at zero instead of going negative.
  const CountdownCase cases[] = {{0, "IN 10s"},    {0.999, "IN 10s"}, {1, "IN 09s"},  {1.5, "IN 09s"},
                                 {8.999, "IN 02s"}, {9, "IN 01s"},     {9.99, "IN 01s"}, {10, "IN 00s"},
                                 {10.5, "IN 00s"},  {42, "IN 00s"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(IntroTimeline::countdownText(t), text) << t;
}

TEST(IntroTimeline, TheBarFillsOverTheTenSeconds) {
  EXPECT_DOUBLE_EQ(IntroTimeline::litSegments(0), 0);
  EXPECT_DOUBLE_EQ(IntroTimeline::litSegments(5), 32);
  // 64 segments over ten seconds is 6.4 a second, so 5.01 gives 32.064. The fraction is kept, not
  // cut to whole segments.
  EXPECT_NEAR(IntroTimeline::litSegments(5.01), 32.064, 1e-9);
  EXPECT_NEAR(IntroTimeline::litSegments(9.99), 63.936, 1e-9);
  EXPECT_DOUBLE_EQ(IntroTimeline::litSegments(10), 64);
  EXPECT_DOUBLE_EQ(IntroTimeline::litSegments(11), 64);
  EXPECT_DOUBLE_EQ(IntroTimeline::litSegments(-1), 0);
}

TEST(IntroTimeline, TheCoverLiftsInHalfASecondAndTheContentFadesInTheLastFourTenths) {
  const std::pair<double, double> cover[] = {{0, 1}, {0.25, 0.5}, {0.4999, 0.0002}, {0.5, 0}, {5, 0}};
  for (const auto& [t, opacity] : cover) EXPECT_NEAR(IntroTimeline::coverOpacity(t), opacity, 1e-9) << t;
  // The fade runs from 9.6 to 10, so 9.7 leaves 0.3 / 0.4 = 0.75.
  const std::pair<double, double> content[] = {{0, 1}, {9.6, 1}, {9.7, 0.75}, {9.8, 0.5}, {10, 0}, {12, 0}};
  for (const auto& [t, opacity] : content) EXPECT_NEAR(IntroTimeline::contentOpacity(t), opacity, 1e-9) << t;
}

TEST(IntroTimeline, GroundLinesCrowdAtTheHorizonAndDriftDown) {
  EXPECT_DOUBLE_EQ(IntroTimeline::scanLineY(0, 0), 489);
  EXPECT_NEAR(IntroTimeline::scanLineY(0, 6), 489 + 340 * 0.25, 1e-9);
  EXPECT_NEAR(IntroTimeline::scanLineY(0, 11), 489 + 340 * (11.0 / 12) * (11.0 / 12), 1e-9);
  // Line 0 reaches the bottom after 1 / 0.06 seconds and starts again at the horizon.
  EXPECT_NEAR(IntroTimeline::scanLineY(5, 0), 489 + 340 * 0.09, 1e-9);
  EXPECT_NEAR(IntroTimeline::scanLineY(1 / 0.06, 0), 489, 1e-6);
  for (double t = 0; t < 10; t += 0.37) {
    for (int k = 0; k < 12; ++k) {
      EXPECT_GE(IntroTimeline::scanLineY(t, k), 489);
      // The bound is strict because the depth wraps before it reaches 1, so no line is drawn at
      // 829 itself.
      EXPECT_LT(IntroTimeline::scanLineY(t, k), 829);
    }
  }
}

// Levels of cyan #46E6E0 (70, 230, 224) and pink #FF65BC (255, 101, 188).
TEST(IntroTimeline, StepBlendCutsEachLevelDownToAWholeOne) {
  const auto levels = [](Color c) {
    return std::array<double, 3>{c.red * 255, c.green * 255, c.blue * 255};
  };
  const auto expectLevels = [&](Color c, std::array<double, 3> wanted) {
    const auto got = levels(c);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], wanted[i], 1e-9) << i;
  };
  expectLevels(IntroTimeline::stepBlend(Theme::cyan, Theme::pink, 0), {70, 230, 224});
  expectLevels(IntroTimeline::stepBlend(Theme::cyan, Theme::pink, 1), {255, 101, 188});
  // 70 + 185 / 2 = 162.5, 230 - 129 / 2 = 165.5, 224 - 36 / 2 = 206.
  expectLevels(IntroTimeline::stepBlend(Theme::cyan, Theme::pink, 0.5), {162, 165, 206});
  // Segment 32 of 63: 163.97, 164.48, 205.71, where the unrounded blend would show 164 and 206.
  expectLevels(IntroTimeline::stepBlend(Theme::cyan, Theme::pink, 32.0 / 63), {163, 164, 205});
  // The plain blend keeps the fraction that stepBlend drops, which shows that the 163 above comes
  // from the cut and not from the colors.
  const Color kept = blendColor(Theme::cyan, Theme::pink, 32.0 / 63);
  EXPECT_GT(kept.red * 255, 163.9);
}

}  // namespace
}  // namespace vantrel::test

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "platform/NumberText.h"
#include "support/TempFolder.h"
#include "support/app/ImageProbe.h"
#include "support/app/PullFixtures.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/logs/TraceChart.h"

namespace vantrel::test {
namespace {

using namespace Shade;

// On an 800 x 300 canvas the plot spans x 58 to 730 and y 16 to 274.
constexpr double left = 58;
constexpr double top = 16;
constexpr double right = 730;
constexpr double bottom = 274;

/// x of time t on a chart from 0 to 10 s.
double xOf(double t) { return left + (right - left) * t / 10; }
/// y of a fraction of a scale.
double yOf(double f) { return bottom - (bottom - top) * f; }

/// Eleven rows at 0 ... 10 s: a header, then one line per row made by `row(i)`.
std::string pullOf(const std::string& header, const std::function<std::string(int)>& row) {
  std::string text = header + "\n";
  for (int i = 0; i <= 10; ++i) text += std::to_string(i) + "," + row(i) + "\n";
  return text;
}

class TraceChartTest : public testing::Test {
 protected:
  QImage draw(const std::string& csv, QSize size = {800, 300}) {
    TraceChart chart(loadPull(folder_, csv));
    chart.resize(size);
    QImage image = chart.grab().toImage();
    saveScreenshot(image);
    return image;
  }

  TempFolder folder_;
};

/// The row (y) of the brightest pixel of column x between two heights.
int brightestRow(const QImage& image, int x, int from, int to) {
  int best = from;
  for (int y = from; y <= to; ++y) {
    if (image.pixelColor(x, y).lightness() > image.pixelColor(x, best).lightness()) best = y;
  }
  return best;
}

TEST_F(TraceChartTest, ValuesOffTheScalesAreHeldToTheEdges) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm),Boost (psi),AF Sensor #1 Ratio (AFR)",
                                   [](int) { return std::string("9000,-20,14"); }));
  // Engine speed 9000 on the top edge, boost -20 psi on the bottom edge: 2-wide strokes centred on them.
  for (int y : {15, 16}) EXPECT_EQ(colorAt(image, {300, double(y)}), cyan) << y;
  for (int y : {273, 274}) EXPECT_EQ(colorAt(image, {300, double(y)}), pink) << y;
  EXPECT_EQ(colorAt(image, {300, 30}), bg);
}

TEST_F(TraceChartTest, AnAirFuelRatioOfTwentyFiveIsDrawnOnTheTopEdge) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm),Wideband AFR",
                                   [](int) { return std::string("4000,25"); }));
  EXPECT_NEAR(brightestRow(image, 300, 5, 100), top, 1);
  EXPECT_EQ(colorAt(image, {300, 40}), bg);
}

TEST_F(TraceChartTest, AnEmptyEngineSpeedLeavesAGap) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm)", [](int i) { return i == 5 ? "" : std::string("4000"); }));
  const double y = yOf(0.5);
  EXPECT_EQ(colorAt(image, {xOf(2.5), y}), cyan);
  // Between the rows either side of the empty one only the 4,000 grid line is left.
  EXPECT_EQ(pixelsOf(image, QRect(int(xOf(4)) + 2, int(y) - 3, int(xOf(6) - xOf(4)) - 4, 6), cyan), 0);
  EXPECT_EQ(colorAt(image, {xOf(7.5), y - 1}), cyan);
}

TEST_F(TraceChartTest, OnlyKnockBelowZeroIsMarked) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm),Feedback Knock (degrees)", [](int i) {
    return "4000," + std::string(i == 3 ? "0" : i == 7 ? "-0.35" : "");
  }));
  EXPECT_EQ(colorAt(image, {std::round(xOf(7)), bottom - 7}), bad);
  EXPECT_EQ(colorAt(image, {std::round(xOf(7)), bottom - 16}), bg);
  EXPECT_EQ(pixelsOf(image, QRect(int(xOf(3)) - 3, int(bottom) - 14, 7, 14), bad), 0);
}

TEST_F(TraceChartTest, WithoutTwoRowsOrAnEngineSpeedColumnOnlyTheNoticeIsDrawn) {
  const struct {
    const char* name;
    std::string csv;
  } cases[] = {
      {"one row", "Time (sec),RPM (rpm)\n0,3000\n"},
      {"engine speed under another title", pullOf("Time (sec),Engine Speed (rpm)", [](int) { return std::string("3000"); })},
  };
  for (const auto& c : cases) {
    const QImage image = draw(c.csv);
    // The notice's top-left corner is at (58, 16): its capitals fill the band below it.
    EXPECT_GT(pixelsNear(image, QRect(58, 16, 240, 12), dim, 20), 40) << c.name;
    EXPECT_EQ(pixelsNear(image, QRect(0, 0, 57, 300), dim, 20), 0) << c.name;
    EXPECT_EQ(pixelsNear(image, QRect(0, 30, 800, 270), dim, 20), 0) << c.name;
    EXPECT_EQ(pixelsOf(image, QRect(0, 0, 800, 300), "#263551"), 0) << c.name << ": no grid";
  }
}

TEST_F(TraceChartTest, TheEngineSpeedTitleIsFoundInAnyLetterCase) {
  const QImage image = draw(pullOf("Time (sec),rpm (x)", [](int) { return std::string("4000"); }));
  EXPECT_EQ(colorAt(image, {300, yOf(0.5)}), cyan);
}

TEST_F(TraceChartTest, BoostComesFromTheFirstPrefixNotTheFirstColumn) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm),Boost (psi),Manifold Rel Pressure (psi)",
                                   [](int) { return std::string("4000,0,20"); }));
  EXPECT_EQ(colorAt(image, {300, std::floor(yOf(35.0 / 40))}), pink);
  EXPECT_NE(colorAt(image, {300, std::floor(yOf(15.0 / 40))}), pink);
}

TEST_F(TraceChartTest, ScaleLabelsSitBesideTheirHeights) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm)", [](int) { return std::string("0"); }));
  for (int rpm = 0; rpm <= 8000; rpm += 2000) {
    const int y = int(yOf(rpm / 8000.0));
    EXPECT_GT(pixelsNear(image, QRect(4, y - 6, 40, 12), dim, 40), 3) << rpm;
  }
  for (int psi = -10; psi <= 20; psi += 10) {
    const int y = int(yOf((psi + 15) / 40.0));
    EXPECT_GT(pixelsNear(image, QRect(int(right) + 6, y - 6, 60, 12), dim, 40), 3) << psi;
  }
  // Nothing between the labels on the right, where a scale with other heights would put them.
  EXPECT_EQ(pixelsNear(image, QRect(int(right) + 6, int(yOf(17.5 / 40)) - 4, 60, 8), dim, 40), 0);
  EXPECT_EQ(TraceChart::boostLabel(-10), "-10 psi");
  EXPECT_EQ(TraceChart::boostLabel(0), "0 psi");
  EXPECT_EQ(TraceChart::boostLabel(10), "+10 psi");
  EXPECT_EQ(TraceChart::boostLabel(20), "+20 psi");
}

TEST_F(TraceChartTest, TheLegendIsWholeWithoutBoostAirFuelOrKnock) {
  const QImage image = draw(pullOf("Time (sec),RPM (rpm)", [](int) { return std::string("1000"); }));
  const QRect legend(66, 20, 400, 12);
  EXPECT_GT(pixelsNear(image, legend, cyan, 20), 10);
  EXPECT_GT(pixelsNear(image, legend, pink, 20), 10);
  EXPECT_GT(pixelsNear(image, legend, "#f0f7ff", 20), 10);
  EXPECT_GT(pixelsNear(image, legend, bad, 20), 10);
}

TEST_F(TraceChartTest, ADensePullIsDrawnWithoutBreaks) {
  // 20,000 rows over 400 s: some 30 rows to a pixel column, engine speed swinging within each.
  std::string csv = "Time (sec),RPM (rpm)\n";
  for (int i = 0; i < 20'000; ++i) {
    csv += NumberText::fixed(i * 0.02, 2) + "," + std::to_string(4000 + (i % 7) * 150) + "\n";
  }
  const QImage image = draw(csv);
  for (int x = int(left) + 1; x < int(right); ++x) {
    ASSERT_GT(pixelsOf(image, QRect(x, int(top), 1, int(bottom - top)), cyan), 0) << x;
  }
}

TEST_F(TraceChartTest, ASeeThroughTraceIsLaidDownOnce) {
  // A row every 10 s over 400 s: segments of 16.8 pixels.
  std::string csv = "Time (sec),RPM (rpm),Wideband AFR\n";
  for (int i = 0; i <= 40; ++i) csv += std::to_string(i * 10) + ",4000,16.4\n";
  const QImage image = draw(csv);
  // The see-through AFR line is one shade along its whole length, grid lines aside: laid twice
  // anywhere it would be brighter there by dozens of steps. AFR 16.4 is at 0.7 of its scale; time
  // lines stand every 60 s, 100.8 pixels apart; the joins between rows are shaded a little apart.
  const int y = int(yOf(0.7));
  const QColor shade = image.pixelColor(70, y);
  EXPECT_NE(shade.name(), bg);
  for (int x = int(left) + 4; x < int(right) - 4; ++x) {
    const bool nearTimeLine = std::fmod(x - left + 2, 100.8) < 4;
    const bool nearJoin = std::fmod(x - left + 3, 16.8) < 6;
    if (!nearTimeLine && !nearJoin) {
      ASSERT_GT(pixelsNear(image, QRect(x, y, 1, 1), shade.name(), 2), 0) << x;
    }
  }
}

TEST(TraceChartTime, StepsFollowTheSpan) {
  const struct {
    double span;
    double step;
  } cases[] = {
      {1, 1},        {8, 1},         {8.01, 2},     {40, 5},        {40.1, 10},          {80, 10},
      {80.1, 15},    {4800, 600},    {4800.1, 1200}, {10'000, 1200}, {1'198'800, 1200},  {1'198'801, 2400},
      {1e12, 1'001'001'600},
  };
  for (const auto& c : cases) EXPECT_EQ(TraceChart::timeStep(c.span), c.step) << c.span;
}

TEST(TraceChartTime, TicksStartAtTheFirstWholeStep) {
  EXPECT_EQ(TraceChart::timeTicks(12.3, 22.3), (std::vector<double>{14, 16, 18, 20, 22}));
  EXPECT_EQ(TraceChart::tickLabel(14), "14 s");
  EXPECT_EQ(TraceChart::tickLabel(30.9), "30 s");
  EXPECT_EQ(TraceChart::timeTicks(-0.5, 0.5), (std::vector<double>{0}));
  EXPECT_EQ(TraceChart::tickLabel(-0.0), "0 s");
  EXPECT_EQ(TraceChart::tickLabel(-10), "-10 s");
}

TEST(TraceChartTime, AHugeSpanDrawsAtMostAThousandTicks) {
  // A step of 1,001,001,600 s: 999 of them fit in 1e12 s.
  const std::vector<double> ticks = TraceChart::timeTicks(0, 1e12);
  EXPECT_EQ(ticks.size(), 999u);
  EXPECT_LE(ticks.back(), 1e12);
  EXPECT_EQ(TraceChart::timeTicks(0, 1'198'800).size(), 1000u);
  // Times so large that one step is lost in their rounding still end.
  EXPECT_LE(TraceChart::timeTicks(1e300, 1e300).size(), 1000u);
}

TEST_F(TraceChartTest, EqualFirstAndLastTimesSpanOneSecond) {
  const QImage image = draw("Time (sec),RPM (rpm)\n5,4000\n5,4000\n");
  // Ticks at 5 s and 6 s: the plot's left and right edges.
  EXPECT_GT(pixelsNear(image, QRect(int(left) - 8, int(bottom) + 8, 16, 12), dim, 40), 3);
  EXPECT_GT(pixelsNear(image, QRect(int(right) - 8, int(bottom) + 8, 16, 12), dim, 40), 3);
  EXPECT_NE(colorAt(image, {right, 100}), bg);
  EXPECT_EQ(colorAt(image, {(left + right) / 2, 100}), bg);
}

TEST_F(TraceChartTest, ASpanOfAMillionMillionSecondsStillDraws) {
  const QImage image = draw("Time (sec),RPM (rpm)\n0,4000\n1000000000000,4000\n");
  EXPECT_EQ(colorAt(image, {300, yOf(0.5)}), cyan);
}

}  // namespace
}  // namespace vantrel::test

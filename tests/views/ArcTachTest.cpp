#include <gtest/gtest.h>

#include "model/ArcGeometry.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/ArcTach.h"
#include "views/Lamp.h"

namespace vantrel::test {
namespace {

using namespace Shade;

ArcTach::Fields fields(std::optional<double> rpm, bool sides = true) {
  return {.rpm = rpm, .gear = "3", .mode = "S#", .celHelp = "Check engine: not read yet", .oilHelp = "Oil: -",
          .showSides = sides};
}

QImage grab(ArcTach& tach, int width) {
  tach.resize(width, ArcTach::bandHeight);
  return tach.grab().toImage();
}

// The middle of segment `i` at `width`.
QPointF segmentMiddle(int width, int i) {
  const ArcGeometry g = ArcGeometry::of(width, std::nullopt);
  QPointF sum;
  for (const ArcGeometry::Point& p : g.segments[i].corners) sum += QPointF(p.x, p.y);
  return sum / 4;
}

TEST(ArcTach, LightsTheSegmentsUpToTheEngineSpeedFromCyanToPink) {
  ArcTach tach;
  tach.setFields(fields(4000));
  const QImage image = grab(tach, 1280);
  saveScreenshot(image);
  EXPECT_EQ(tach.height(), 156);
  EXPECT_EQ(colorAt(image, segmentMiddle(1280, 0)), cyan);
  EXPECT_EQ(colorAt(image, segmentMiddle(1280, 31)), "#a1a7ce");
  EXPECT_EQ(colorAt(image, segmentMiddle(1280, 32)), line);
  EXPECT_EQ(colorAt(image, segmentMiddle(1280, 63)), line);
  EXPECT_EQ(colorAt(image, {640, 60}), bg);  // inside the arc, above the read-out
  // The title in cyan, the read-out's digits in cyan around (W / 2, 94), the labels in dim.
  EXPECT_GT(pixelsOf(image, QRect(20, 6, 180, 14), cyan), 30);
  EXPECT_GT(pixelsOf(image, QRect(560, 74, 160, 40), cyan), 150);
  EXPECT_GT(pixelsNear(image, QRect(610, 14, 60, 16), dim, 30), 10);  // "4,000" over the top
  // The sides: labels in dim, values in the text colour, 150 from the middle.
  EXPECT_GT(pixelsNear(image, QRect(460, 74, 60, 16), dim, 30), 10);
  EXPECT_GT(pixelsOf(image, QRect(470, 92, 40, 28), text), 10);
  EXPECT_GT(pixelsNear(image, QRect(750, 74, 80, 16), dim, 30), 10);
  EXPECT_GT(pixelsOf(image, QRect(760, 92, 60, 28), text), 10);
  // The lamps, centred 215 from the middle level with the read-out.
  EXPECT_EQ(tach.checkEngineLight().geometry(), QRect(640 - 215 - 28, 94 - 24, 56, 48));
  EXPECT_EQ(tach.oilPressureLight().geometry(), QRect(640 + 215 - 28, 94 - 24, 56, 48));
  EXPECT_TRUE(tach.checkEngineLight().isVisibleTo(&tach));
  EXPECT_EQ(tach.checkEngineLight().toolTip(), QStringLiteral("Check engine: not read yet"));
  EXPECT_EQ(tach.oilPressureLight().toolTip(), QStringLiteral("Oil: -"));
}

TEST(ArcTach, AFullScaleLightsEverySegmentUpToPink) {
  ArcTach tach;
  tach.setFields(fields(9000));
  const QImage image = grab(tach, 1280);
  EXPECT_EQ(colorAt(image, segmentMiddle(1280, 63)), pink);
}

TEST(ArcTach, WithoutEngineSpeedNothingIsLit) {
  ArcTach tach;
  tach.setFields(fields(std::nullopt));
  const QImage image = grab(tach, 1280);
  saveScreenshot(image);
  for (int i : {0, 1, 40}) EXPECT_EQ(colorAt(image, segmentMiddle(1280, i)), line) << i;
  EXPECT_GT(pixelsOf(image, QRect(560, 74, 160, 40), cyan), 50);  // "---"
}

TEST(ArcTach, WithoutSidesOnlyTheArcTitlesAndReadoutAreDrawn) {
  ArcTach tach;
  tach.setFields(fields(4000, false));
  const QImage image = grab(tach, 1280);
  saveScreenshot(image);
  EXPECT_FALSE(tach.checkEngineLight().isVisibleTo(&tach));
  EXPECT_FALSE(tach.oilPressureLight().isVisibleTo(&tach));
  EXPECT_EQ(pixelsNear(image, QRect(400, 70, 150, 60), dim, 30), 0);
  EXPECT_EQ(pixelsNear(image, QRect(730, 70, 150, 60), dim, 30), 0);
  EXPECT_EQ(pixelsOf(image, QRect(380, 70, 520, 60).adjusted(0, 0, 0, 0), text), 0);
  EXPECT_GT(pixelsOf(image, QRect(560, 74, 160, 40), cyan), 150);
  EXPECT_GT(pixelsOf(image, QRect(20, 6, 180, 14), cyan), 30);
  EXPECT_EQ(colorAt(image, segmentMiddle(1280, 0)), cyan);
}

TEST(ArcTach, ANarrowBandStillDrawsItsShortArc) {
  ArcTach tach;
  tach.setFields(fields(8000));
  const QImage image = grab(tach, 60);
  saveScreenshot(image);
  EXPECT_EQ(image.width(), 60);
  EXPECT_GT(pixelsNear(image, QRect(20, 28, 20, 12), cyan, 200), 0);
}

}  // namespace
}  // namespace vantrel::test

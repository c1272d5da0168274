#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <optional>
#include <vector>

#include "model/ArcGeometry.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/header/ArcTach.h"
#include "views/header/Lamp.h"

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

// What `ArcTach::paint` draws straight into an image, with the lamps' places blanked: they are
// widgets of their own.
QImage drawnAfresh(int width, const ArcTach::Fields& f, const std::vector<QRect>& lamps) {
  QImage image(width, ArcTach::bandHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  ArcTach::paint(painter, width, f);
  for (const QRect& lamp : lamps) painter.fillRect(lamp, Qt::black);
  return image;
}

QImage shown(ArcTach& tach, const std::vector<QRect>& lamps) {
  QImage image = tach.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter painter(&image);
  for (const QRect& lamp : lamps) painter.fillRect(lamp, Qt::black);
  return image;
}

// The band lays down its unlit and lit layers and the read-outs; whatever the engine speed, and as
// it changes on one band, the picture is the one drawn afresh.
TEST(ArcTach, TheLayersDrawWhatPaintingAfreshDraws) {
  const std::optional<double> speeds[] = {std::nullopt, 0.0, 124.0, 125.0, 950.0, 4000.0, 4100.0, 3990.0,
                                          7999.0, 8000.0, 9000.0, 3000.0, std::nullopt};
  for (const int width : {1280, 1920, 420}) {
    for (const bool sides : {true, false}) {
      ArcTach tach;
      tach.resize(width, ArcTach::bandHeight);
      tach.grab();  // lays the lamps out at this width
      const std::vector<QRect> lamps = {tach.checkEngineLight().geometry(), tach.oilPressureLight().geometry()};
      for (const std::optional<double>& rpm : speeds) {
        tach.setFields(fields(rpm, sides));
        const QImage a = shown(tach, lamps);
        const QImage b = drawnAfresh(width, fields(rpm, sides), lamps);
        ASSERT_EQ(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y) {
          for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
        }
        // On a band too narrow for any window the gaps between segments are under two pixels, and
        // the lit layer's cut takes a few edge pixels of the next segment's outline.
        EXPECT_LE(differ, width < 600 ? 24 : 0)
            << width << " wide, sides " << sides << ", rpm " << rpm.value_or(-1);
      }
    }
  }
}

// Records the areas each paint of a widget covers.
class PaintedAreas : public QObject {
 public:
  explicit PaintedAreas(QWidget& widget) { widget.installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

struct RepaintCase {
  const char* name;
  ArcTach::Fields from;
  ArcTach::Fields to;
  QPoint repainted;        ///< a point the change repaints
  QPoint left;             ///< a point it leaves alone, or (-1, -1) when it repaints the whole band
};

TEST(ArcTach, ANewEngineSpeedAloneRepaintsOnlyTheReadoutAndTheChangedSegments) {
  ArcTach::Fields otherGear = fields(4000);
  otherGear.gear = "4";
  const RepaintCase cases[] = {
      {"a little faster", fields(4000), fields(4010), {640, 94}, {100, 60}},
      {"a segment more", fields(4000), fields(4130), segmentMiddle(1280, 32).toPoint(), {100, 60}},
      {"a segment less", fields(4000), fields(3870), segmentMiddle(1280, 30).toPoint(), {1180, 60}},
      {"the engine speed lost", fields(4000), fields(std::nullopt), {30, 30}, {1180, 60}},
      {"another gear", fields(4000), otherGear, {100, 60}, {-1, -1}},
  };
  for (const RepaintCase& c : cases) {
    ArcTach tach;
    tach.resize(1280, ArcTach::bandHeight);
    tach.setFields(c.from);
    tach.show();
    QCoreApplication::processEvents();
    PaintedAreas areas(tach);
    tach.setFields(c.to);
    QCoreApplication::processEvents();
    EXPECT_TRUE(areas.painted.contains(c.repainted)) << c.name;
    if (c.left.x() >= 0) {
      EXPECT_FALSE(areas.painted.contains(c.left)) << c.name;
    } else {
      EXPECT_EQ(areas.painted.boundingRect(), tach.rect()) << c.name;
    }
  }
}

}  // namespace
}  // namespace vantrel::test

/*
 * Renders dial tiles off screen and checks pixels, tooltip behaviour and clipping. Most tests
 * build a tile state with a fixed size and text, vary the reading, range or alert flags, and have
 * one helper return the grabbed picture with the geometry worked out for the same fields and area.
 * Sample points are then given as angles on the arc, so the checks follow the geometry instead of
 * fixed pixel positions.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include "model/DialGeometry.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/boards/DialTileView.h"
#include "views/boards/TileParts.h"

namespace vantrel::test {
namespace {

using namespace Shade;

constexpr QSize size(220, 200);

// The value text depends only on whether a reading is present, not on its number, so 60 and 150
// both show "190" and only the arc differs.
DialTileView::Fields dial(std::optional<double> reading, double low = 0, double high = 100) {
  TileState s;
  s.caption = "Coolant temp";
  s.units = "F";
  s.value = reading ? "190" : "-";
  s.reading = reading;
  s.low = low;
  s.high = high;
  s.min = "180";
  s.max = "201";
  s.accent = Theme::cyan;
  return {.s = s, .big = true};
}

struct Grabbed {
  QImage image;
  QRectF area;  // the dial's area
  DialGeometry g;

  // A point of the dial at `angle` (clockwise from the right) on the arc's centre line.
  QPointF onArc(double angle) const {
    const double radians = angle * M_PI / 180;
    // Screen y grows downward, so a growing angle runs clockwise: 270 gives cosine 0 and sine -1,
    // straight above the centre. Angles past 360 wrap, so 380 is the point at 20, a little below
    // the right.
    return area.topLeft() + QPointF(g.centre.x + g.radius * std::cos(radians), g.centre.y + g.radius * std::sin(radians));
  }
  QRect around(DialGeometry::Point p) const {
    return QRect((area.topLeft() + QPointF(p.x - 15, p.y - 8)).toPoint(), QSize(30, 16));
  }
};

Grabbed grab(const DialTileView::Fields& fields) {
  DialTileView view(fields);
  view.resize(size);
  const QRectF area = view.dialArea();
  // The area is measured after the resize, and the geometry takes only its width and height, so
  // its points are relative to the area's top left corner.
  return {view.grab().toImage(), area, DialGeometry::of(fields.s, fields.big, area.width(), area.height())};
}

TEST(DialTileView, OnlyTheNoteTagHasATooltip) {
  DialTileView::Fields fields = dial(150);
  fields.s.tag = "UNCONFIRMED";
  DialTileView view(fields);
  view.resize(size);
  const QRectF tag = view.noteTagRect();
  ASSERT_FALSE(tag.isEmpty());
  EXPECT_DOUBLE_EQ(tag.right(), size.width() - 12);
  const auto ask = [&view](QPointF at) {
    QHelpEvent help(QEvent::ToolTip, at.toPoint(), view.mapToGlobal(at.toPoint()));
    QCoreApplication::sendEvent(&view, &help);
  };
  ask(view.dialArea().center());
  EXPECT_FALSE(QToolTip::isVisible());
  ask(tag.center());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), TileParts::NoteTag::tooltip);
  ask(view.dialArea().center());
  // Qt hides a tooltip after a short delay, so the test polls for up to two seconds instead of
  // checking at once.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
  fields.s.tag.reset();
  view.setFields(fields);
  EXPECT_TRUE(view.noteTagRect().isEmpty());
}

TEST(DialTileView, TheValueArcCoversTheReadingsShareOfTheTrack) {
  const Grabbed half = grab(dial(60));
  saveScreenshot(half.image);
  EXPECT_EQ(colorAt(half.image, half.onArc(160)), cyan);  // near the start
  EXPECT_EQ(colorAt(half.image, half.onArc(270)), cyan);  // the top: 50 % of the sweep
  EXPECT_EQ(colorAt(half.image, half.onArc(380)), line);  // near the end
  EXPECT_GT(pixelsNear(half.image, half.around(half.g.lowLabelCentre), dim), 3);
  EXPECT_GT(pixelsNear(half.image, half.around(half.g.highLabelCentre), dim), 3);

  // Readings outside the range are held to its ends: -5 leaves the track bare, 150 fills it to
  // both ends.
  const Grabbed low = grab(dial(-5));
  EXPECT_EQ(pixelsOf(low.image, low.area.toAlignedRect(), cyan), 0);
  EXPECT_EQ(colorAt(low.image, low.onArc(270)), line);

  const Grabbed full = grab(dial(150));
  EXPECT_EQ(colorAt(full.image, full.onArc(152)), cyan);
  EXPECT_EQ(colorAt(full.image, full.onArc(388)), cyan);
}

TEST(DialTileView, AnEmptyRangeHasNoValueArcAndNoLabelsButShowsTheValue) {
  // Low equals high here, so the reading has no share of the range to draw.
  const Grabbed flat = grab(dial(50, 50, 50));
  saveScreenshot(flat.image);
  EXPECT_EQ(pixelsOf(flat.image, flat.area.toAlignedRect(), cyan), 0);
  EXPECT_EQ(pixelsNear(flat.image, flat.around(flat.g.lowLabelCentre), dim), 0);
  EXPECT_EQ(pixelsNear(flat.image, flat.around(flat.g.highLabelCentre), dim), 0);
  EXPECT_GT(pixelsOf(flat.image, flat.area.toAlignedRect(), "#f0f7ff"), 50);
}

TEST(DialTileView, ADangerDialFlashesWhite) {
  DialTileView::Fields fields = dial(95);
  fields.s.danger = true;
  fields.flashOn = true;
  const Grabbed lit = grab(fields);
  saveScreenshot(lit.image);
  EXPECT_EQ(colorAt(lit.image, {size.width() - 6.0, size.height() / 2.0}), bad);
  EXPECT_EQ(colorAt(lit.image, lit.onArc(270)), "#ffffff");
  // The rest of the track: white at 0.47 over the alert colour.
  const QColor track = lit.image.pixelColor(lit.onArc(392).toPoint());
  EXPECT_NEAR(track.red(), 255, 2);
  // 0x62 is 98, and 98 + 0.47 * 157 rounds to 172, so greens from 169 to 175 pass.
  EXPECT_NEAR(track.green(), std::lround(0x62 + 0.47 * (255 - 0x62)), 3);
}

TEST(DialTileView, NothingIsDrawnOutsideATinyGauge) {
  QImage canvas(120, 120, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  const QRectF frame(40, 40, 30, 40);
  {
    // The inner scope ends the painter before the canvas is saved and read.
    QPainter painter(&canvas);
    DialTileView::paint(painter, frame, dial(50));
  }
  saveScreenshot(canvas);
  const QRect inside = frame.toAlignedRect();
  int outside = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) outside += !inside.contains(x, y) && canvas.pixel(x, y) != qRgb(0, 0, 0);
  }
  EXPECT_EQ(outside, 0);
  // Even an area 6 wide and 0 high gives a radius of 10.
  EXPECT_DOUBLE_EQ(DialGeometry::of(dial(50).s, true, 6, 0).radius, 10);
}

}  // namespace
}  // namespace vantrel::test

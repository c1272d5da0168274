/*
 * Renders tiles into images and checks single pixels, pixel counts and whole pictures against the
 * state each tile was given. Most tests build a TileState with boost(), wrap it in Fields, and let
 * grab() draw a fresh tile, so nothing carries over between pictures. Three tests keep a live view
 * instead: for repaints on a flash phase, for the tooltip, and for a tile changed step by step.
 * The probe positions are worked out from the tile's size and insets, so a change to the layout
 * has to be followed in the helpers here too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QHelpEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/boards/TileParts.h"
#include "views/boards/TileView.h"

namespace vantrel::test {
namespace {

using namespace Shade;
const char* const white = "#ffffff";
const char* const deepRed = "#311823";

// The probe coordinates are tied to these sizes, and valueRow() tells the two layouts apart by a
// height over 100.
constexpr QSize bigSize(300, 120);
constexpr QSize smallSize(160, 78);

// The printed value stays "12.5" whatever the reading is; `reading` drives the bar alone. With a
// range of 0 to 24 and 24 segments, one unit is one segment.
TileState boost(double reading) {
  TileState s;
  s.caption = "Boost / manifold";
  s.units = "psi";
  s.value = "12.5";
  s.reading = reading;
  s.low = 0;
  s.high = 24;
  s.min = "-9.8";
  s.max = "18.1";
  s.accent = Theme::pink;
  return s;
}

// `flashOn` is just the phase handed to the tile; whether it shows depends on the state.
TileView::Fields bigBar(TileState s, bool flashOn = false) {
  return {.s = std::move(s), .big = true, .bar = true, .hover = false, .flashOn = flashOn};
}

// The tile has no parent and is not shown; grabbing it renders it at the given size.
QImage grab(const TileView::Fields& fields, QSize size) {
  TileView view(fields);
  view.resize(size);
  return view.grab().toImage();
}

// The centre of segment `i` of the bar of a tile `size` big.
QPointF segmentCentre(int i, QSize size) {
  // The bar keeps 12 free on each side, and its 24 segments have 23 gaps of 3, which is the 69. At
  // 300 wide a segment is (276 - 69) / 24 = 8.625 and the step 11.625, so the first centre lies at
  // x = 16.3125.
  const double width = size.width() - 24;
  const double step = (width - 69) / 24 + 3;
  return {12 + i * step + (step - 3) / 2, size.height() - 13.0};
}

// A segment that is not in `color` has to be in the unlit shade, so a bar drawn in a wrong colour
// fails here and does not merely count as 0.
int litSegments(const QImage& image, QSize size, const char* color) {
  int lit = 0;
  for (int i = 0; i < 24; ++i) {
    const QString at = colorAt(image, segmentCentre(i, size));
    if (at == color) {
      ++lit;
    } else {
      EXPECT_EQ(at, line) << "segment " << i;
    }
  }
  return lit;
}

// Value-row pixels: below the caption row, above the min/max line.
QRect valueRow(QSize size) {
  return size.height() > 100 ? QRect(12, 26, size.width() - 24, 56) : QRect(12, 22, size.width() - 24, 34);
}

// The min/max line of a big bar tile.
constexpr QRect bigMinMax(12, 82, 276, 16);

// Tiles stacked one under another, so a reviewer sees every look in one picture.
class Gallery {
 public:
  void add(const QImage& image) { images_.push_back(image); }
  // Saving in the destructor keeps the picture even when a failed ASSERT leaves the test early.
  // Each tile is followed by a black gap of 4.
  ~Gallery() {
    int height = 0, width = 0;
    for (const QImage& image : images_) height += image.height() + 4, width = std::max(width, image.width());
    QImage all(width, height, QImage::Format_RGB32);
    all.fill(Qt::black);
    QPainter painter(&all);
    int y = 0;
    for (const QImage& image : images_) painter.drawImage(0, y, image), y += image.height() + 4;
    painter.end();
    saveScreenshot(all);
  }

 private:
  std::vector<QImage> images_;
};

TEST(TileView, ABigBarTileDrawsItsFourLayers) {
  Gallery gallery;
  const QImage image = grab(bigBar(boost(12)), bigSize);
  gallery.add(image);
  // One pixel per point, which the coordinates below rely on.
  EXPECT_EQ(image.size(), bigSize);
  EXPECT_EQ(colorAt(image, {294, 60}), panel);
  EXPECT_EQ(colorAt(image, {0, 60}), line);
  EXPECT_EQ(colorAt(image, {1, 60}), panel);  // 1 wide
  EXPECT_EQ(colorAt(image, {299, 119}), line);
  EXPECT_EQ(colorAt(image, {45, 1}), pink);  // the strip: 46 wide, 3 high
  EXPECT_EQ(colorAt(image, {45, 2}), pink);
  EXPECT_EQ(colorAt(image, {47, 1}), panel);
  EXPECT_EQ(colorAt(image, {20, 4}), panel);
  EXPECT_GT(pixelsOf(image, QRect(12, 9, 200, 15), pink), 10);  // the caption in the accent
  EXPECT_GT(pixelsOf(image, valueRow(bigSize), text), 100);
  EXPECT_GT(pixelsNear(image, bigMinMax, text), 10);  // min/max numbers
  // 12 of a range of 24 is half the bar.
  EXPECT_EQ(litSegments(image, bigSize, pink), 12);

  // A small number tile: a shorter strip, a dim caption, no bar.
  const QImage small = grab({.s = boost(12)}, smallSize);
  gallery.add(small);
  EXPECT_EQ(colorAt(small, {23, 1}), pink);
  EXPECT_EQ(colorAt(small, {25, 1}), panel);
  EXPECT_EQ(pixelsOf(small, QRect(12, 9, 120, 12), pink), 0);
  EXPECT_GT(pixelsOf(small, QRect(12, 9, 120, 12), dim), 5);
  EXPECT_EQ(pixelsOf(small, QRect(2, 70, 156, 7), line), 0);  // no segments
}

TEST(TileView, TheBarLightsTheReadingsShareOfItsSegments) {
  Gallery gallery;
  // 0.24 fills just a quarter of the first segment and still lights it, while 0 lights none.
  // Readings outside the range stop at an empty or a full bar, and a missing reading leaves it
  // empty.
  const std::pair<std::optional<double>, int> cases[] = {{0, 0},     {0.24, 1},  {12, 12},          {24, 24},
                                                         {-3, 0},    {30, 24},   {std::nullopt, 0}};
  for (const auto& [reading, lit] : cases) {
    TileState s = boost(0);
    s.reading = reading;
    const QImage image = grab(bigBar(s), bigSize);
    gallery.add(image);
    EXPECT_EQ(litSegments(image, bigSize, pink), lit) << reading.value_or(-1);
  }
  TileState flat = boost(5);
  // A range without width has no share to work out, so the bar stays empty although the reading
  // equals both ends.
  flat.low = flat.high = 5;
  EXPECT_EQ(litSegments(grab(bigBar(flat), bigSize), bigSize, pink), 0);
}

TEST(TileView, ADisabledTileIsDimWithoutUnitsTagsOrMinMaxAndNeverFlashes) {
  // The reading would light the full bar, and danger, hold, tag and flash phase are all set, so
  // each thing missing below is missing because of `disabled`.
  TileState s = boost(24);
  s.disabled = true;
  s.danger = true;
  s.held = true;
  s.tag = "UNCONFIRMED";
  s.value = "n/a";
  const QImage image = grab(bigBar(s, true), bigSize);
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, {294, 60}), panel);
  EXPECT_EQ(colorAt(image, {40, 1}), line);
  EXPECT_EQ(pixelsOf(image, image.rect(), pink), 0);
  EXPECT_EQ(pixelsOf(image, image.rect(), white), 0);
  EXPECT_EQ(colorAt(image, {1, 60}), bad);  // the danger border alone stays
  // Starts inside the border, which is 2 wide, and below the 3 rows of the strip.
  EXPECT_EQ(pixelsOf(image, QRect(2, 3, 296, 115), bad), 0);
  EXPECT_GT(pixelsOf(image, QRect(12, 9, 200, 15), dim), 10);
  EXPECT_GT(pixelsOf(image, valueRow(bigSize), dim), 50);
  EXPECT_EQ(pixelsOf(image, QRect(200, 0, 100, 30), dim), 0);   // no tags
  EXPECT_EQ(pixelsNear(image, bigMinMax, dim), 0);  // no min/max line
  EXPECT_EQ(pixelsNear(image, bigMinMax, text), 0);
  EXPECT_EQ(litSegments(image, bigSize, pink), 0);
}

TEST(TileView, ADangerTileFlashesWithTheModelsPhase) {
  Gallery gallery;
  TileState s = boost(20);
  s.danger = true;

  // In the phase without flash the danger shows in the border and the value, while the strip keeps
  // its accent.
  const QImage steady = grab(bigBar(s, false), bigSize);
  gallery.add(steady);
  EXPECT_EQ(colorAt(steady, {0, 60}), bad);
  EXPECT_EQ(colorAt(steady, {1, 60}), bad);  // 2 wide
  EXPECT_EQ(colorAt(steady, {2, 60}), panel);
  EXPECT_EQ(colorAt(steady, {294, 60}), panel);
  EXPECT_GT(pixelsOf(steady, valueRow(bigSize), bad), 100);
  EXPECT_EQ(colorAt(steady, {40, 1}), pink);

  const QImage lit = grab(bigBar(s, true), bigSize);
  gallery.add(lit);
  EXPECT_EQ(colorAt(lit, {294, 60}), bad);
  EXPECT_EQ(colorAt(lit, {40, 1}), white);
  EXPECT_GT(pixelsOf(lit, QRect(12, 9, 200, 15), white), 10);
  EXPECT_GT(pixelsOf(lit, valueRow(bigSize), white), 100);
  EXPECT_GT(pixelsNear(lit, bigMinMax, white), 10);
  // 20 of 24, with the lit segments in white; the unlit ones keep their usual shade, which
  // litSegments() checks as well.
  EXPECT_EQ(litSegments(lit, bigSize, white), 20);
  // Nothing keeps its ordinary colour during the flash, neither the accent nor the plain text.
  EXPECT_EQ(pixelsOf(lit, lit.rect(), pink), 0);
  EXPECT_EQ(pixelsOf(lit, lit.rect(), text), 0);
}

// The flash phase flips every other tick: only a tile that flashes is drawn again for it, while
// every tile keeps the phase it was given.
TEST(TileView, TheFlashPhaseRepaintsOnlyATileThatFlashes) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // Counts and returns false, so the tile still gets the event and paints as usual.
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  TileState danger = boost(20);
  danger.danger = true;
  TileState disabledDanger = danger;
  disabledDanger.disabled = true;
  // The flag says whether the phase should repaint the tile. A disabled tile in danger does not
  // flash, so it should be left alone.
  const std::vector<std::pair<TileState, bool>> cases = {{boost(1), false}, {danger, true}, {disabledDanger, false}};

  QWidget window;
  window.resize(bigSize.width(), 3 * bigSize.height());
  std::vector<TileView*> tiles;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The window owns the tiles.
    tiles.push_back(new TileView(bigBar(cases[i].first), &window));
    tiles.back()->setGeometry(QRect(QPoint(0, static_cast<int>(i) * bigSize.height()), bigSize));
  }
  // Repaints are scheduled only for a window that is on screen. Its first paints have to be over
  // before the counters go in, or they would be counted too.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  std::vector<std::unique_ptr<PaintCounter>> counters;
  for (TileView* tile : tiles) {
    counters.push_back(std::make_unique<PaintCounter>());
    tile->installEventFilter(counters.back().get());
  }

  // One repaint of the window takes in every tile marked for it.
  for (std::size_t i = 0; i < cases.size(); ++i) tiles[i]->setFields(bigBar(cases[i].first, true));
  // Waits for the one tile that must repaint, then lets pending events run, so that a stray
  // repaint of the others would be counted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return counters[1]->paints > 0; }));
  QCoreApplication::processEvents();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(counters[i]->paints > 0, cases[i].second) << i;
    // A tile that skipped the repaint must still know the phase, as it would need it if it went
    // into danger next.
    EXPECT_TRUE(tiles[i]->fields().flashOn) << i;
  }
  // Comes after the counts are read, since grabbing a tile also sends it a paint event.
  EXPECT_EQ(colorAt(tiles[1]->grab().toImage(), {294, 60}), bad);
}

TEST(TileView, AnAlertIsDeepRedWithAThinRedBorderAndHoverIsCyan) {
  Gallery gallery;
  TileState s = boost(1);
  s.alert = true;
  const QImage alert = grab(bigBar(s), bigSize);
  gallery.add(alert);
  EXPECT_EQ(colorAt(alert, {294, 60}), deepRed);
  EXPECT_EQ(colorAt(alert, {0, 60}), bad);
  // An alert's border is 1 wide, against 2 for a danger.
  EXPECT_EQ(colorAt(alert, {1, 60}), deepRed);
  EXPECT_EQ(colorAt(alert, {40, 1}), bad);
  EXPECT_GT(pixelsOf(alert, QRect(12, 9, 200, 15), bad), 10);
  EXPECT_GT(pixelsOf(alert, valueRow(bigSize), bad), 100);

  s.alert = false;
  s.danger = true;
  // The tile is still in danger: hover takes over the border's colour, and the border stays 2
  // wide.
  TileView::Fields hovered = bigBar(s, false);
  hovered.hover = true;
  const QImage hover = grab(hovered, bigSize);
  gallery.add(hover);
  EXPECT_EQ(colorAt(hover, {0, 60}), cyan);
  EXPECT_EQ(colorAt(hover, {1, 60}), cyan);
  EXPECT_EQ(colorAt(hover, {2, 60}), panel);
}

TEST(TileView, TheNoteTagStandsLeftOfThePeakTagAndAloneHasTheTooltip) {
  TileState s = boost(12);
  s.tag = "UNCONFIRMED";
  s.held = true;
  TileView view(bigBar(s));
  view.resize(bigSize);
  const QImage image = view.grab().toImage();
  saveScreenshot(image);

  // Laid out from the same rectangle, state and look as the view, so the test probes where the
  // view drew and needs no fixed coordinates for the tags.
  const TileParts::CaptionRow row = TileParts::CaptionRow::layOut(QRectF(view.rect()), s, view.look());
  ASSERT_FALSE(row.noteTag.isEmpty());
  ASSERT_FALSE(row.peakTag.isEmpty());
  EXPECT_LT(row.noteTag.right(), row.peakTag.left());
  EXPECT_DOUBLE_EQ(row.peakTag.right(), 300 - 12);
  EXPECT_DOUBLE_EQ(row.peakTag.top(), 8);
  // The caption ends at least 4 before the leftmost tag.
  EXPECT_LE(row.caption.right(), row.noteTag.left() - 4);
  EXPECT_EQ(view.noteTagRect(), row.noteTag);
  EXPECT_EQ(colorAt(image, row.peakTag.topLeft() + QPointF(1, 1)), bad);
  EXPECT_EQ(colorAt(image, row.noteTag.topLeft() + QPointF(0.5, 4)), dim);  // the outline
  EXPECT_GT(pixelsOf(image, row.peakTag.toAlignedRect(), white), 5);

  // Sends the event Qt raises when the pointer rests, so the test need not wait for it.
  const auto ask = [&view](QPointF at) {
    QHelpEvent help(QEvent::ToolTip, at.toPoint(), view.mapToGlobal(at.toPoint()));
    QCoreApplication::sendEvent(&view, &help);
  };
  ask(row.peakTag.center());
  EXPECT_FALSE(QToolTip::isVisible());
  ask(row.noteTag.center());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(),
            QString::fromUtf8("This address comes from RomRaider's list, which files it by ECU id only. DIAG \xE2\x96\xB8 "
                              "CAR: FIND FROM A ROM IMAGE\xE2\x80\xA6 checks it against the car's stock ROM."));
  ask({150, 60});
  // Qt hides a tooltip after a short delay, so this waits for it.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST(TileView, TheMinMaxLineShowsWithOnlyOneOfItsNumbers) {
  TileState s = boost(12);
  s.min = "";
  const QImage image = grab(bigBar(s), bigSize);
  saveScreenshot(image);
  EXPECT_GT(pixelsNear(image, QRect(12, 82, 30, 16), dim), 5);  // "min"
  // The label stands at the left end and its number would follow from x = 42; the line does not
  // close up when the number is missing.
  EXPECT_EQ(pixelsNear(image, QRect(42, 82, 60, 16), text), 0);
  EXPECT_GT(pixelsNear(image, QRect(200, 82, 88, 16), dim), 5);  // "max"
  EXPECT_GT(pixelsNear(image, QRect(200, 82, 88, 16), text), 5);
  s.max = "";
  // With both numbers gone the labels go as well.
  EXPECT_EQ(pixelsNear(grab(bigBar(s), bigSize), bigMinMax, dim), 0);
}

TEST(TileView, ALongValueShrinksWithinTheTileAndTheUnitsGiveWayFirst) {
  Gallery gallery;
  TileState s = boost(12);
  s.value = "-12345.678";
  s.units = "lambda";
  // At 40 wide just 16 points are left between the insets, and the value still has to show
  // something there.
  for (const int width : {300, 160, 90, 40}) {
    const QSize size(width, 78);
    const QImage image = grab({.s = s}, size);
    gallery.add(image);
    EXPECT_GT(pixelsOf(image, valueRow(size), text), 0) << width;
    // The insets must be free of the value's colour, so it has to shrink and may not run over the
    // edge.
    EXPECT_EQ(pixelsOf(image, QRect(width - 12, 0, 12, 78), text), 0) << width;  // inside the inset
    EXPECT_EQ(pixelsOf(image, QRect(0, 0, 12, 78), text), 0) << width;
  }
  // With room only for the value, the units go: the tile looks as if it had none.
  TileState unitless = s;
  unitless.units = "";
  // Equal pictures mean that the units left no trace and that the value has the size it would have
  // without them. At 300 wide there is room for both, so the pictures differ.
  EXPECT_EQ(grab({.s = s}, QSize(160, 78)), grab({.s = unitless}, QSize(160, 78)));
  EXPECT_NE(grab({.s = s}, QSize(300, 78)), grab({.s = unitless}, QSize(300, 78)));
}

// A tile keeps its picture between repaints: after each change of what it shows it looks exactly
// as a new tile with the same fields, and a flash phase it does not show leaves it as it was.
TEST(TileView, AfterEachChangeItLooksAsANewTileWithTheSameFields) {
  TileState danger = boost(20);
  danger.danger = true;
  TileState other = boost(7);
  other.value = "7.0";
  other.min = "-3.1";
  other.caption = "Intake temperature";
  struct Step {
    const char* name;
    TileView::Fields fields;
    QSize size;
  };
  // The order matters: each step starts from the picture the one before it left behind. The last
  // returns to the first fields after a change of size, so anything left over from in between
  // would show.
  const Step steps[] = {
      {"first", bigBar(boost(12)), bigSize},
      {"another reading", bigBar(other), bigSize},
      {"a drag over it", {.s = other, .big = true, .bar = true, .hover = true}, bigSize},
      {"a danger", bigBar(danger), bigSize},
      {"the danger's flash phase", bigBar(danger, true), bigSize},
      {"a flash phase it does not show", bigBar(boost(12), true), bigSize},
      {"smaller", {.s = boost(12)}, smallSize},
      {"back to the first", bigBar(boost(12)), bigSize},
  };
  TileView view(steps[0].fields);
  for (const Step& step : steps) {
    // The same view is reused throughout, with the fields set before the size, while grab() builds
    // a new tile to compare with.
    view.setFields(step.fields);
    view.resize(step.size);
    EXPECT_EQ(view.grab().toImage(), grab(step.fields, step.size)) << step.name;
  }
}

}  // namespace
}  // namespace vantrel::test

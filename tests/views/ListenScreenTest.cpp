/*
 * Paints the LISTEN screen on its own and reads the result as pixels. Each test fills a
 * ListenSnapshot, hands it to a ListenScreen, grabs the widget and counts shades inside the
 * rectangles that ListenScreen::layout gives. Painting and layout have to agree on the size and on
 * whether there is a recording text, because layout gives the recording line a rectangle only when
 * there is one.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/listen/ListenScreen.h"

namespace vantrel::test {
namespace {

using namespace Shade;

// The grab comes last so that it shows both the new snapshot and the new size. The default size is
// the one the tests pass to layout; if only one of them changes, the rectangles miss what was
// painted.
QImage grab(ListenScreen& screen, const ListenSnapshot& s, QSize size = {1280, 720}) {
  screen.setSnapshot(s);
  screen.resize(size);
  return screen.grab().toImage();
}

// Rounds outwards to whole pixels: an edge at 10.4 becomes 10 and one at 20.2 becomes 21, so
// partly covered edge pixels are counted too.
QRect whole(const QRectF& r) { return r.toAlignedRect(); }

TEST(ListenScreen, BeforeAnyListenEveryCardReadsDashesInDim) {
  ListenScreen screen;
  ListenSnapshot s;
  s.status = "Not listening.";
  const QImage image = grab(screen, s);
  saveScreenshot(image);
  const ListenScreen::Layout l = ListenScreen::layout(QSizeF(1280, 720), s);
  for (const QRectF& card : l.cards) {
    // Half a pixel in from the corner is still the card's outermost pixel, its border; four pixels
    // in from the opposite corner is past the border, on the fill.
    EXPECT_EQ(colorAt(image, card.topLeft() + QPointF(0.5, 0.5)), line);
    EXPECT_EQ(colorAt(image, card.bottomRight() - QPointF(4, 4)), panel);
    EXPECT_GT(pixelsOf(image, whole(card), dim), 200);
    for (const char* colour : {cyan, pink, text}) EXPECT_EQ(pixelsOf(image, whole(card), colour), 0) << colour;
  }
  EXPECT_GT(pixelsNear(image, whole(l.wideband), dim, 30), 20);
  EXPECT_GT(pixelsNear(image, whole(l.status), dim, 30), 20);
  EXPECT_EQ(l.recording, std::nullopt);
}

ListenSnapshot listening() {
  ListenSnapshot s;
  s.rpm = 3250;
  s.afr = 14.7;
  s.lambda = 1.0;
  s.meter = "AEM X-Series";
  s.status = "Listening   |   engine speed 50 times a second   |   Openport 2.0 of its own";
  s.listening = true;
  return s;
}

TEST(ListenScreen, ListeningShowsTheReadOutsInTheirCardsColours) {
  ListenScreen screen;
  ListenSnapshot s = listening();
  s.recording = "RECORDING  listen-20260105-101500.csv   12 rows";
  const QImage image = grab(screen, s);
  saveScreenshot(image);
  const ListenScreen::Layout l = ListenScreen::layout(QSizeF(1280, 720), s);
  // In the order of the layout's cards, so that one index pairs a card with its colour.
  const char* const colours[] = {cyan, pink, text};
  for (std::size_t i = 0; i < l.cards.size(); ++i) {
    EXPECT_GT(pixelsOf(image, whole(l.cards[i]), colours[i]), 1000) << i;
  }
  EXPECT_GT(pixelsNear(image, whole(l.status), text, 30), 20);
  ASSERT_TRUE(l.recording);
  EXPECT_GT(pixelsOf(image, whole(*l.recording), bad), 20);
}

TEST(ListenScreen, TheHeaderIsAmberWhileTheLoggerRunsAndTheRecordingLineSaysHowItWent) {
  struct Case {
    const char* name;
    bool connected;
    std::optional<std::string> recording;
    bool bad;
    const char* header;
    const char* recordingColour;
  };
  const Case cases[] = {
      {"saved", false, "saved listen-20260105-101500.csv  (40 rows)", false, cyan, green},
      {"a fault", false, "The recording ended at row 4: No space left on device", true, cyan, bad},
      {"shared cable", true, std::nullopt, false, amber, nullptr},
  };
  // One screen goes through all the cases, so the zero counts below also show that no colour of
  // the case before stays painted.
  ListenScreen screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListenSnapshot s = listening();
    s.connected = c.connected;
    s.recording = c.recording;
    s.recordingBad = c.bad;
    const QImage image = grab(screen, s);
    saveScreenshot(image, c.name);
    const ListenScreen::Layout l = ListenScreen::layout(QSizeF(1280, 720), s);
    EXPECT_GT(pixelsOf(image, whole(l.header), c.header), 100);
    for (const char* other : {cyan, amber}) {
      // Compares addresses, not letters. That works because the table and this loop name the same
      // Shade constants; a shade spelled out as a literal in the table could break it.
      if (other != c.header) {
        EXPECT_EQ(pixelsOf(image, whole(l.header), other), 0);
      }
    }
    ASSERT_EQ(l.recording.has_value(), c.recordingColour != nullptr);
    if (!l.recording) continue;
    EXPECT_GT(pixelsOf(image, whole(*l.recording), c.recordingColour), 50);
    for (const char* other : {green, bad}) {
      if (other != c.recordingColour) {
        EXPECT_EQ(pixelsOf(image, whole(*l.recording), other), 0);
      }
    }
  }
}

TEST(ListenScreen, DigitsKeepTheirPlacesAsTheValueChanges) {
  ListenScreen screen;
  ListenSnapshot s = listening();
  const ListenScreen::Layout l = ListenScreen::layout(QSizeF(1280, 720), s);
  // The units follow the value: with tabular digits they stand still from one engine speed to the next.
  std::optional<int> unitsLeft;
  // With proportional digits 1111 would come out narrower than 8888 and the units would move.
  for (const std::int64_t rpm : {1111, 8888, 4070}) {
    s.rpm = rpm;
    const QImage image = grab(screen, s);
    const QRect card = whole(l.cards[0]);
    int left = card.right();
    for (int x = card.left(); x <= card.right(); ++x) {
      for (int y = card.top() + 40; y < card.top() + 160; ++y) {
        const QColor c = image.pixelColor(x, y);
        // The units are the only dim pixels right of the value.
        if (c.name() == dim && x > card.left() + 200) left = std::min(left, x);
      }
    }
    if (!unitsLeft) unitsLeft = left;
    EXPECT_EQ(left, *unitsLeft) << rpm;
  }
}

}  // namespace
}  // namespace vantrel::test

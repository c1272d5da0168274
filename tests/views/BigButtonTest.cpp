/*
 * Checks the look and behaviour of a push button and of a section heading by rendering them off
 * screen and probing pixels, geometry and fonts. Most button tests start from one fixed 120 by 40
 * shape, so the probe points hold whichever state flags a case sets. Pointer entry and exit are
 * sent as events straight to the widget, and clicks are simulated, so handlers have run before the
 * next line looks at the result. Caption fitting is also tested as a plain function, apart from
 * any widget. Several tests save a picture for viewing in addition to their assertions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QEnterEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QTest>

#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel::test {
namespace {

// Where the caption's pixels are counted in a 120 by 40 button: 6 in from each side and 12 from
// top and bottom (12 + 16 + 12 = 40), clear of the frame.
constexpr QRect captionBox(6, 12, 108, 16);

// One button state. The three colours are what the picture must show; the test that compares
// against a new button leaves them empty and doesn't read them.
struct LookCase {
  const char* name;
  BigButton::Fields fields;
  bool hover;
  const char* caption;
  const char* fill;
  const char* border;
};

// Overwrites the caption and sizes but keeps the flags and action passed in, so a case spells out
// just what makes it differ.
BigButton::Fields fixed(BigButton::Fields fields) {
  fields.caption = QStringLiteral("RECORD");
  fields.width = 120;
  fields.height = 40;
  fields.size = 12;
  return fields;
}

// The button stays hovered until it is sent a Leave event.
void hoverOver(BigButton& button) {
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&button, &enter);
}

TEST(BigButton, DrawsEachLook) {
  const LookCase cases[] = {
      {"plain", fixed({}), false, "#f0f7ff", "#111a2c", "#263551"},
      {"plain hovered", fixed({}), true, "#f0f7ff", "#263551", "#263551"},
      {"armed", fixed({.armed = true}), false, "#46e6e0", "#111a2c", "#46e6e0"},
      {"primary", fixed({.primary = true}), false, "#090d1b", "#46e6e0", "#46e6e0"},
      {"on and primary", fixed({.primary = true, .on = true}), false, "#090d1b", "#ff625d", "#ff625d"},
      {"disabled", fixed({.enabled = false}), true, "#a0b1c9", "#111a2c", "#263551"},
      {"disabled primary", fixed({.primary = true, .enabled = false}), false, "#a0b1c9", "#111a2c", "#46e6e0"},
      {"disabled on", fixed({.on = true, .enabled = false}), false, "#a0b1c9", "#ff625d", "#ff625d"},
  };
  // One row of 40 for each case: eight cases give 120 by 320. Each drawn button covers its row, so
  // the image needs no clearing first.
  QImage gallery(120, 40 * static_cast<int>(std::size(cases)), QImage::Format_RGB32);
  QPainter painter(&gallery);
  int row = 0;
  for (const LookCase& c : cases) {
    BigButton button(c.fields);
    EXPECT_EQ(button.size(), QSize(120, 40)) << c.name;
    if (c.hover) hoverOver(button);
    const QImage image = button.grab().toImage();
    painter.drawImage(0, 40 * row++, image);
    EXPECT_EQ(colorAt(image, {0, 20}), c.border) << c.name;
    // Columns 0 and 1 are both border while column 3 is already fill, which pins the frame's
    // thickness. The probe at (119, 39) requires the border to reach the very corner.
    EXPECT_EQ(colorAt(image, {1, 20}), c.border) << c.name;
    EXPECT_EQ(colorAt(image, {119, 39}), c.border) << c.name;
    EXPECT_EQ(colorAt(image, {3, 20}), c.fill) << c.name;
    // Above the caption, whose box begins at y = 12, so no letter can fall on this probe.
    EXPECT_EQ(colorAt(image, {60, 4}), c.fill) << c.name;
    EXPECT_GT(pixelsOf(image, captionBox, c.caption), 10) << c.name;
  }
  painter.end();
  saveScreenshot(gallery);
}

// A button keeps its picture between repaints: after each change of its fields or of the pointer
// it looks exactly as a new button in the same state.
TEST(BigButton, AfterEachChangeItLooksAsANewButtonInTheSameState) {
  BigButton::Fields longer = fixed({.primary = true});
  longer.caption = QStringLiteral("SAVE AND RECONNECT");
  const LookCase steps[] = {
      {"plain", fixed({}), false, "", "", ""},
      {"hovered", fixed({}), true, "", "", ""},
      {"armed and hovered", fixed({.armed = true}), true, "", "", ""},
      {"armed", fixed({.armed = true}), false, "", "", ""},
      {"disabled", fixed({.enabled = false}), false, "", "", ""},
      {"another caption", longer, false, "", "", ""},
      {"plain again", fixed({}), false, "", "", ""},
  };
  BigButton button(steps[0].fields);
  for (const LookCase& step : steps) {
    button.setFields(step.fields);
    // Clears the hover left by the previous step, so the state depends on this step alone. Without
    // it, "armed" would still be hovered after "armed and hovered".
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    if (step.hover) hoverOver(button);
    BigButton fresh(step.fields);
    if (step.hover) hoverOver(fresh);
    EXPECT_EQ(button.grab().toImage(), fresh.grab().toImage()) << step.name;
  }
}

TEST(BigButton, HoverFollowsThePointer) {
  BigButton button(fixed({}));
  EXPECT_FALSE(button.hover());
  hoverOver(button);
  EXPECT_TRUE(button.hover());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.hover());
  EXPECT_EQ(colorAt(button.grab().toImage(), {60, 4}), "#111a2c");
}

TEST(BigButton, ClickRunsTheActionOnlyWhileEnabled) {
  int runs = 0;
  BigButton::Fields fields = fixed({});
  fields.action = [&runs] { ++runs; };
  BigButton button(fields);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));  // the whole frame is the click area
  EXPECT_EQ(runs, 1);
  fields.enabled = false;
  // The action is still set in these fields, so the count staying at 1 is due to the disabled
  // state and not to a missing action.
  button.setFields(fields);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, 20));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(BigButton, AnActionMayGiveItsButtonNewFields) {
  std::vector<std::string> ran;
  BigButton::Fields second = fixed({});
  second.caption = QStringLiteral("SECOND");
  second.action = [&ran] { ran.emplace_back("second"); };
  BigButton::Fields first = fixed({});
  // Captured by reference because the action has to exist before the button it changes; the
  // address is filled in once the button is built, before the first click.
  BigButton* button = nullptr;
  // What the action holds goes with the fields it replaces, while the action still runs.
  first.action = [&ran, &button, second, keep = std::string(64, 'x')] {
    // This replaces the action that is running. The 64 characters of `keep` are read afterwards,
    // so they must outlive the replacement; that length is beyond what common strings store
    // inline, so they sit on the heap.
    button->setFields(second);
    ran.push_back("first " + keep.substr(0, 1));
  };
  BigButton made(first);
  button = &made;
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(ran, (std::vector<std::string>{"first x", "second"}));
  EXPECT_EQ(button->text(), "SECOND");
}

TEST(BigButton, WithoutAWidthItFillsTheRow) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* button = new BigButton({.caption = QStringLiteral("CONNECT"), .height = 44, .size = 12});
  layout->addWidget(button);
  row.resize(640, 60);
  // The row is never shown, so grabbing it is what runs the layout; the geometry is read after
  // that. The button spans all 640 and is centred in height: (60 - 44) / 2 = 8.
  const QImage image = row.grab().toImage();
  EXPECT_EQ(button->geometry(), QRect(0, 8, 640, 44));
  saveScreenshot(image);
}

TEST(BigButton, ALongCaptionShrinksToHalfThenIsCut) {
  const QString caption = QStringLiteral("STOP RECORDING");
  QFont bold = QApplication::font();
  bold.setBold(true);
  // 16 pixels at 96 dots per inch is 12 points. The font has to match the one used for fitting, or
  // `natural` would not be the exact width where shrinking begins.
  bold.setPointSizeF(16 * 72.0 / 96);
  const double natural = QFontMetricsF(bold).horizontalAdvance(caption);

  // Just fits: whole, full size. One pixel less: smaller, still whole.
  EXPECT_EQ(BigButton::fitCaption(caption, 16, natural).pixels, 16);
  EXPECT_EQ(BigButton::fitCaption(caption, 16, natural).text, caption);
  const BigButton::FittedCaption shrunk = BigButton::fitCaption(caption, 16, natural - 1);
  EXPECT_EQ(shrunk.text, caption);
  EXPECT_LT(shrunk.pixels, 16);
  EXPECT_GE(shrunk.pixels, 14);

  // Needing less than half: half size and cut with an ellipsis, on one line.
  const BigButton::FittedCaption half = BigButton::fitCaption(caption, 16, natural / 2 + 1);
  EXPECT_EQ(half.text, caption);
  EXPECT_GE(half.pixels, 8);
  // A third of the natural width would need about 5.3 pixels, below the floor of half of 16, so
  // the size stops at 8 and the text gives way instead.
  const BigButton::FittedCaption cut = BigButton::fitCaption(caption, 16, natural / 3);
  EXPECT_EQ(cut.pixels, 8);
  EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
  EXPECT_FALSE(cut.text.contains(QLatin1Char('\n')));

  QWidget row;
  auto* layout = new QVBoxLayout(&row);
  for (double width : {natural + 12, natural * 0.7 + 12, natural / 3 + 12}) {
    layout->addWidget(new BigButton({.caption = caption, .width = width, .height = 40, .size = 12}));
  }
  saveScreenshot(row.grab().toImage());
}

// However little wider a frame is, its caption is never smaller, nor cut where a narrower frame
// showed it whole.
TEST(BigButton, AWiderFrameNeverGivesASmallerCaption) {
  for (const QString& caption : {QStringLiteral("BOOST AND KNOCK WATCH"), QStringLiteral("OPEN WITH...")}) {
    BigButton::FittedCaption narrower = BigButton::fitCaption(caption, 16, 20);
    for (double width = 21; width <= 260; width += 1) {
      const BigButton::FittedCaption wider = BigButton::fitCaption(caption, 16, width);
      ASSERT_GE(wider.pixels, narrower.pixels) << caption.toStdString() << " in " << width;
      // Reads as: if the narrower frame showed the whole caption, the wider one must too.
      // Comparing neighbours one pixel apart carries the rule across the full range from 20 to
      // 260.
      ASSERT_TRUE(wider.text == caption || narrower.text != caption) << caption.toStdString() << " in " << width;
      narrower = wider;
    }
  }
}

TEST(SectionTitle, BoldColouredHeadingAtTheLeadingEdge) {
  SectionTitle title(QStringLiteral("CONNECTION"), Theme::cyan);
  EXPECT_TRUE(title.font().bold());
  EXPECT_NEAR(QFontInfo(title.font()).pixelSize(), 11, 1);
  // 8 points is 8 × 96 / 72 = 32/3, about 10.67 pixels; the check above allows for the font that
  // is really found having a whole pixel size.
  EXPECT_NEAR(title.font().pointSizeF() * 96 / 72, 32.0 / 3.0, 1e-9);
  title.resize(300, title.minimumHeight());
  EXPECT_EQ(title.minimumHeight(), 30);
  EXPECT_EQ(title.contentsMargins(), QMargins(5, 3, 0, 0));
  const QImage image = title.grab().toImage();
  EXPECT_GT(pixelsOf(image, QRect(5, 3, 100, 27), "#46e6e0"), 10);
  // The left margin of 5 stays free of the heading's colour, and so does the right half of the 300
  // wide title, which a centred heading would run into.
  EXPECT_EQ(pixelsOf(image, QRect(0, 0, 5, 30), "#46e6e0"), 0);
  EXPECT_EQ(pixelsOf(image, QRect(150, 0, 150, 30), "#46e6e0"), 0);
  saveScreenshot(image);
}

}  // namespace
}  // namespace vantrel::test

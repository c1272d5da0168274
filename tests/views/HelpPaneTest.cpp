/*
 * Opens the cheat-sheet column in the real window and checks its size, texts, colours and closing.
 * A test chooses a section through the suite model, which decides the tab the column shows, and
 * then reads the labels under the scroll area. The helpers find those labels anew on each call, so
 * they follow a change of section. Pixel checks need a grab of the window first, at the size the
 * test asks for.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "model/HelpTab.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/WindowTest.h"
#include "views/shell/HelpPane.h"

namespace vantrel::test {
namespace {

// The cheat-sheet column in the window, open.
class HelpPaneTest : public WindowTest {
 protected:
  // The window is opened first, since the suite and the shell are used through it. The pane
  // returned belongs to that window.
  HelpPane& openColumn(SuiteSection section = SuiteSection::log) {
    open();
    suite().setSection(section);
    suite().setShowHelp(true);
    return shell().helpPane();
  }
  // The texts of the column's content, top to bottom.
  QStringList texts() const {
    // findChildren() follows the order in which children were added, not their place on screen.
    // The list reads top to bottom as long as the column adds its labels in that order.
    QStringList texts;
    QWidget* content = window_->shell().helpPane().scrollArea().widget();
    for (const QLabel* label : content->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  // Needs the exact text and returns the first label that has it, or null, so callers check the
  // result before using it.
  const QLabel* labelReading(const QString& text) const {
    for (const QLabel* label : window_->shell().helpPane().scrollArea().widget()->findChildren<QLabel*>()) {
      if (label->text() == text) return label;
    }
    return nullptr;
  }
  // The section headings shown: upper-cased titles.
  QStringList headings() const {
    QStringList headings;
    for (const QLabel* label : window_->shell().helpPane().scrollArea().widget()->findChildren<QLabel*>()) {
      // Headings are recognised by their looks: bold, cyan and unchanged by upper-casing. Step
      // numbers such as "1" pass all three tests, so the length check keeps them out.
      if (label->font().bold() && label->palette().color(QPalette::WindowText) == QColor("#46e6e0") &&
          label->text().toUpper() == label->text() && label->text().size() > 1) {
        headings << label->text();
      }
    }
    return headings;
  }
};

TEST_F(HelpPaneTest, TheColumnKeepsItsWidthWhateverTheWindow) {
  HelpPane& pane = openColumn();
  for (const int width : {1100, 1280, 1920}) {
    const QImage image = grabAt({width, 900});
    EXPECT_EQ(pane.width(), 380) << width;
    EXPECT_EQ(inWindow(pane).right(), width - 1);
    // With the bar always shown, the width left for the text doesn't depend on how long the
    // content is.
    EXPECT_EQ(pane.scrollArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The long entries wrap inside the column: the content is never wider than what the column shows.
    EXPECT_LE(pane.scrollArea().widget()->width(), pane.scrollArea().viewport()->width());
    if (width == 1280) saveScreenshot(image);
  }
  const QLabel* hunt = labelReading(QString::fromStdString(HelpTab::logTab().sections[0].items[0].detail));
  ASSERT_NE(hunt, nullptr);
  // A label this tall has wrapped; had it stayed on one line, it would be about one line high.
  EXPECT_GT(hunt->height(), 8 * hunt->fontMetrics().height());  // the longest entry, on many lines
  EXPECT_GT(pane.scrollArea().verticalScrollBar()->maximum(), 0);
}

TEST_F(HelpPaneTest, TheHeaderBandHoldsTheCaptionAndTheCloseMark) {
  HelpPane& pane = openColumn();
  const QImage image = grabAt({1280, 800});
  const QRect column = inWindow(pane);
  // A point 200 across and 2 down lies on the band itself, clear of the caption and the close
  // mark.
  EXPECT_EQ(colorAt(image, column.topLeft() + QPointF(200, 2)), "#111a2c");
  EXPECT_EQ(pane.closeButton().toolTip(), QStringLiteral("Hide (Ctrl+/)"));
  EXPECT_EQ(inWindow(pane.closeButton()).right(), column.right() - 12);
  EXPECT_GT(pixelsNear(image, inWindow(pane.closeButton()), "#a0b1c9"), 4);  // the painted cross

  // findChild() without a name takes the first label it meets, so this relies on the caption being
  // met before the labels of the content.
  const auto* caption = pane.findChild<QLabel*>();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), QStringLiteral("CHEAT SHEET"));
  EXPECT_GT(pixelsNear(image, inWindow(*caption), "#a0b1c9"), 10);
}

TEST_F(HelpPaneTest, TheLogTabShowsItsStepsNumberedAndTheFilesOfTheDataFolder) {
  HelpPane& pane = openColumn();
  const QImage image = grabAt({1280, 800});
  // The addresses are compared: the pane must show the shared tab itself and not a copy of it.
  EXPECT_EQ(&pane.tab(), &HelpTab::logTab());
  const QStringList shown = texts();
  ASSERT_GE(shown.size(), 9);
  EXPECT_EQ(shown[0], QStringLiteral("Log — the datalogger"));
  EXPECT_EQ(shown[2], QStringLiteral("AT THE CAR"));
  EXPECT_EQ(shown[3], QStringLiteral("Hunt a value"));
  EXPECT_EQ(shown[5], QStringLiteral("Other widebands"));
  // Then the six steps, each number beside its text.
  for (int step = 1; step <= 6; ++step) EXPECT_EQ(shown[5 + 2 * step], QString::number(step)) << step;
  // Numbers and texts alternate from index 7, so step 1 has its number at 7 and its text here at
  // 8, and step 6 has its number at 17.
  EXPECT_EQ(shown[8],
            QStringLiteral("Plug the Openport into the OBD port and the computer. Key on (engine running is fine)."));

  // The whole title is upper-cased, with the folder's path in it.
  EXPECT_EQ(headings(), (QStringList{"AT THE CAR", "THE SCREEN", "REPLAY", "KEYS", "FILES (~/DOCUMENTS/VANTREL LOG)",
                                     "GOOD TO KNOW", "THE CORVANE"}));

  const QLabel* number = labelReading(QStringLiteral("1"));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->width(), 16);
  EXPECT_TRUE(number->font().bold());
  EXPECT_GT(pixelsNear(image, inWindow(*number), "#46e6e0", 24), 3);
  const QLabel* key = labelReading(QStringLiteral("Ctrl+K"));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->width(), 110);
  EXPECT_EQ(key->palette().color(QPalette::WindowText), QColor("#ffb84d"));
  const QLabel* file = labelReading(QStringLiteral("settings.txt"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->palette().color(QPalette::WindowText), QColor("#5ce68a"));
  // Monospaced: narrow and wide letters advance alike. (Some monospaced faces, Noto Sans Mono among
  // them, do not call themselves fixed pitch, so the face's own claim proves nothing.)
  const QFontMetricsF metrics(file->font());
  // Guards the next comparison: two widths of zero would be equal too and prove nothing.
  EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("WWW")), 0);
  EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("iii")), metrics.horizontalAdvance(QStringLiteral("WWW")));
}

TEST_F(HelpPaneTest, TheTuneTabIsItsTitleTheEditionParagraphAndTheEditionBlock) {
  openColumn(SuiteSection::tune);
  saveScreenshot(grabAt({1280, 800}));
  const QStringList shown = texts();
  EXPECT_EQ(shown[0], QStringLiteral("Tune — locked in this edition"));
  EXPECT_EQ(shown[1].toStdString(),
            "This edition is the datalogger. Tune, the ROM editor, is not part of it: nothing in this program writes "
            "to the car's ROM. Log and Listen work in full.");
  // The block under this heading closes the other two tabs as well; here it follows the single
  // paragraph directly.
  EXPECT_EQ(shown[2], QStringLiteral("THE CORVANE"));
  EXPECT_EQ(headings(), QStringList{"THE CORVANE"});
  EXPECT_EQ(shown.back(), QStringLiteral("Log's bare keys (F5, 1–9…) only act while Log is showing."));
}

TEST_F(HelpPaneTest, ChangingTheSectionChangesTheTabAtOnce) {
  HelpPane& pane = openColumn(SuiteSection::log);
  grabAt({1280, 800});
  // Nothing is drawn between this change and the checks, so the tab and its labels must be
  // replaced by the call itself and not by the next paint.
  suite().setSection(SuiteSection::listen);
  EXPECT_EQ(&pane.tab(), &HelpTab::listenTab());
  EXPECT_EQ(texts()[0], QStringLiteral("Listen"));
  EXPECT_EQ(headings(), (QStringList{"USE", "RULES", "THE CORVANE"}));
  QStringList numbers;
  // Collects the step numbers. The Log tab has six steps, so labels left over from it would show
  // up here as extra numbers.
  for (const QString& text : texts()) {
    if (text.size() == 1 && text[0].isDigit()) numbers << text;
  }
  EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
  saveScreenshot(grabAt({1280, 800}));

  suite().setSection(SuiteSection::tune);
  EXPECT_EQ(&pane.tab(), &HelpTab::tuneTab());
}

TEST_F(HelpPaneTest, TheCloseMarkOnlyClosesTheColumn) {
  HelpPane& pane = openColumn(SuiteSection::listen);
  grabAt({1280, 800});
  QTest::mouseClick(&pane.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(suite().showHelp());
  // Closing hides the column and leaves the section as it was.
  EXPECT_EQ(suite().section(), SuiteSection::listen);
  // The choice is already in the settings file right after the click, while the window is still
  // open.
  EXPECT_NE(home_.folder().read("defaults.ini").find("suite.help=false"), std::string::npos);
  EXPECT_FALSE(pane.isVisibleTo(window_.get()));
}

}  // namespace
}  // namespace vantrel::test

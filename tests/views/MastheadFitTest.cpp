#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QLabel>
#include <QWheelEvent>

#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/WindowTest.h"
#include "views/header/Logo.h"
#include "views/header/Masthead.h"
#include "views/header/PageTabs.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

struct WindowSize {
  QSize window;
  const char* name;
};
constexpr WindowSize windowSizes[] = {
    {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1366, 768}, "1366x768"}, {{1920, 1080}, "1920x1080"}};

// Names as people give their pages: the longest needs more than a tab's 150 at full size.
const char* const pageNames[] = {"Track day", "Street tune", "Temperatures", "Launch", "Boost and knock watch", "Fuel"};

const QString ellipsis(QChar(0x2026));
const QString vehicleText = QStringLiteral("SIMULATOR   /   NO VEHICLE");

// How many letters of `whole` a part shows as `shown`: all of them, those before its "…", or none.
qsizetype lettersShown(const QString& whole, const QString& shown) {
  if (shown == whole) return whole.size();
  return shown.endsWith(ellipsis) ? shown.size() - 1 : 0;
}

QRect in(const QWidget& widget, const QWidget& ancestor) {
  return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

// The masthead of the simulator's Log section, its pages added as a person adds them (each added
// page is shown, so the page menu stands beside "+ PAGE").
class MastheadFit : public WindowTest {
 protected:
  void SetUp() override {
    writeSettings("simulate=yes\n");
    open();
  }

  Masthead& masthead() { return dynamic_cast<LogRootView&>(shell().content()).masthead(); }

  void addPages(std::size_t count) {
    while (models_->log.state().pages.size() < count) {
      fakes_.prompter.textAnswers.push_back(pageNames[models_->log.state().pages.size()]);
      models_->log.addPage();
    }
  }

  // What shows in the band, by name, in the masthead's coordinates: the logo, the vehicle line's
  // text, every tab or the part of it the strip shows, and the page menu.
  std::vector<std::pair<std::string, QRect>> shownParts() {
    Masthead& band = masthead();
    PageTabs& tabs = band.tabs();
    const QLabel& line = band.vehicleLine();
    const int textWidth = QFontMetrics(line.font()).horizontalAdvance(line.text());
    std::vector<std::pair<std::string, QRect>> parts{
        {"logo", in(band.logo(), band)},
        {"vehicle line", QRect(in(line, band).topLeft(), QSize(textWidth, line.height()))},
        {"MAIN", in(tabs.mainTab(), band)},
        {"PERF", in(tabs.perfTab(), band)},
        {"+ PAGE", in(tabs.addTab(), band)}};
    if (tabs.pageMenuFrame().isVisible()) parts.emplace_back("page menu", in(tabs.pageMenuFrame(), band));
    for (std::size_t i = 0; i < tabs.pageTabCount(); ++i) {
      if (tabs.pageTab(i).isVisible()) parts.emplace_back("page tab " + std::to_string(i), in(tabs.pageTab(i), band));
    }
    return parts;
  }

  // Every user tab shown lies whole inside the strip and the row, and shows its caption whole or
  // cut with "…"; a tab is hidden only where the strip's end says more tabs are there.
  void checkTabs(const std::string& at) {
    PageTabs& tabs = masthead().tabs();
    const QRect row = tabs.rect();
    const QRect strip = in(tabs.pageStrip(), tabs);
    bool hiddenBefore = false;
    bool hiddenAfter = false;
    bool seenShown = false;
    for (std::size_t i = 0; i < tabs.pageTabCount(); ++i) {
      const BigButton& tab = tabs.pageTab(i);
      const std::string named = at + ", tab " + tab.fields().caption.toStdString();
      if (!tab.isVisible()) {
        (seenShown ? hiddenAfter : hiddenBefore) = true;
        continue;
      }
      seenShown = true;
      EXPECT_TRUE(strip.contains(in(tab, tabs))) << named << ": drawn outside the strip";
      EXPECT_TRUE(row.contains(in(tab, tabs))) << named << ": drawn outside the row";
      const QString shown = tab.shownCaption().text;
      EXPECT_GT(lettersShown(tab.fields().caption, shown), 0) << named << ": shows " << shown.toStdString();
    }
    EXPECT_EQ(tabs.shownTabs().moreBefore, hiddenBefore) << at;
    EXPECT_EQ(tabs.shownTabs().moreAfter, hiddenAfter) << at;
  }

  // What the band shows at its width now: the letters of each user tab's caption and their size,
  // the letters of the vehicle line, and whether the logo is whole.
  struct Shown {
    std::vector<qsizetype> tabLetters;
    std::vector<double> tabPixels;
    qsizetype vehicleLetters = 0;
    bool wholeLogo = false;
  };
  Shown shownNow() {
    Masthead& band = masthead();
    Shown now{.tabLetters = {},
              .tabPixels = {},
              .vehicleLetters = lettersShown(vehicleText, band.vehicleLine().text()),
              .wholeLogo = !band.logo().discOnly()};
    for (std::size_t i = 0; i < band.tabs().pageTabCount(); ++i) {
      const BigButton& tab = band.tabs().pageTab(i);
      now.tabLetters.push_back(tab.isVisible() ? lettersShown(tab.fields().caption, tab.shownCaption().text) : 0);
      now.tabPixels.push_back(tab.isVisible() ? tab.shownCaption().pixels : 0);
    }
    return now;
  }

  // Nothing of `wider`, taken at a greater width, shows less than `narrower` does.
  static void checkShowsNoLess(const Shown& narrower, const Shown& wider, const std::string& at) {
    ASSERT_EQ(narrower.tabLetters.size(), wider.tabLetters.size()) << at;
    for (std::size_t i = 0; i < wider.tabLetters.size(); ++i) {
      EXPECT_GE(wider.tabLetters[i], narrower.tabLetters[i]) << at << ": tab " << pageNames[i] << " shows fewer letters";
      EXPECT_GE(wider.tabPixels[i], narrower.tabPixels[i]) << at << ": tab " << pageNames[i] << " has smaller letters";
    }
    EXPECT_GE(wider.vehicleLetters, narrower.vehicleLetters) << at << ": the vehicle line shows fewer letters";
    EXPECT_GE(wider.wholeLogo, narrower.wholeLogo) << at << ": the logo is its disc alone";
  }

  void checkBand(const std::string& at) {
    Masthead& band = masthead();
    PageTabs& tabs = band.tabs();
    const std::vector<std::pair<std::string, QRect>> parts = shownParts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(band.rect().contains(parts[i].second)) << at << ": " << parts[i].first << " leaves the band";
      for (std::size_t j = i + 1; j < parts.size(); ++j) {
        EXPECT_FALSE(parts[i].second.intersects(parts[j].second)) << at << ": " << parts[i].first << " and " << parts[j].first;
      }
    }
    // The fixed tabs and the menu keep their widths and show their captions whole.
    struct Fixed {
      const BigButton& tab;
      int width;
    };
    for (const Fixed& fixed : {Fixed{tabs.mainTab(), 100}, Fixed{tabs.perfTab(), 100}, Fixed{tabs.addTab(), 110}}) {
      const QString caption = fixed.tab.fields().caption;
      EXPECT_EQ(fixed.tab.width(), fixed.width) << at << ": " << caption.toStdString();
      EXPECT_EQ(BigButton::fitCaption(caption, 16, fixed.width - 12).text, caption) << at;
    }
    EXPECT_EQ(tabs.pageMenuFrame().size(), QSize(64, 40)) << at;
    EXPECT_EQ(in(tabs, band).right(), band.width() - 18 - 1) << at;
    // The vehicle line is there, whole or cut short with "…" in no less than 120, never cut in the
    // middle of a letter; cut, it has its whole in its hover.
    const QLabel& line = band.vehicleLine();
    ASSERT_TRUE(models_->log.simulating());
    const bool cut = line.text() != vehicleText;
    EXPECT_GT(line.text().size(), 4) << at << ": the vehicle line is all but gone";
    EXPECT_TRUE(!cut || line.text().endsWith(ellipsis)) << at << ": " << line.text().toStdString();
    EXPECT_TRUE(vehicleText.startsWith(line.text().left(lettersShown(vehicleText, line.text())))) << at;
    if (cut) {
      EXPECT_GE(line.width(), 120) << at;
    }
    EXPECT_EQ(line.toolTip(), cut ? vehicleText : QString()) << at;
    // No user tab is narrower than its floor; one narrower than the frame that shows its caption
    // whole at the smallest size has the caption in its hover, the others have none.
    for (std::size_t i = 0; i < tabs.pageTabCount(); ++i) {
      const BigButton& tab = tabs.pageTab(i);
      const std::string named = at + ", tab " + tab.fields().caption.toStdString();
      EXPECT_GE(tab.width(), 56) << named;
      EXPECT_EQ(tab.toolTip(), tab.width() < tab.leastWidth() ? tab.fields().caption : QString()) << named;
    }
    // The user tabs narrow only where the row has no more room: past the vehicle line's end (its
    // text's end when whole, its room's when cut) there is no more than the least gap of 12 before
    // the tabs. Beside the disc alone, tabs that show their captions whole at full size (or are 150
    // wide) may have more: the room the logo gave up is not given back to them.
    // Where tabs are hidden, what is left is too little for one more: a hidden tab, its gap and
    // the peeking edges take no more than 150 + 8 + 10. Each user tab is whole pixels wide, which
    // may leave a pixel of it over.
    bool narrowed = false;
    bool hidden = false;
    for (std::size_t i = 0; i < tabs.pageTabCount(); ++i) {
      const BigButton& tab = tabs.pageTab(i);
      const int whole = band.logo().discOnly() ? std::min(150, tab.wholeWidth()) : std::max(150, tab.wholeWidth());
      narrowed = narrowed || tab.width() < whole - 1;
      hidden = hidden || !tab.isVisible();
    }
    if (narrowed || hidden) {
      const int lineEnd = cut ? in(line, band).right() + 1
                              : in(line, band).left() + QFontMetrics(line.font()).horizontalAdvance(line.text());
      const int roundings = static_cast<int>(tabs.pageTabCount());
      EXPECT_LE(in(tabs.mainTab(), band).left() - lineEnd, 12 + 1 + roundings + (hidden ? 150 + 8 + 10 : 0))
          << at << ": room left beside narrowed tabs";
    }
    // The page shown has its tab in view.
    const std::size_t shownPage = static_cast<std::size_t>(models_->log.state().page - 2);
    EXPECT_TRUE(tabs.pageTab(shownPage).isVisible()) << at;
    checkTabs(at);
  }
};

TEST_F(MastheadFit, TabsLogoAndVehicleLineNeverCoverOneAnotherWithOneThreeOrSixPages) {
  for (const std::size_t pages : {1u, 3u, 6u}) {
    addPages(pages);
    for (const WindowSize& size : windowSizes) {
      for (const bool help : {false, true}) {
        suite().setShowHelp(help);
        const QImage image = grabAt(size.window);
        const std::string at =
            std::to_string(pages) + " pages at " + size.name + (help ? " with the cheat sheet" : "");
        checkBand(at);
        const Masthead& band = masthead();
        saveScreenshot(image.copy(QRect(band.mapTo(window_.get(), QPoint(0, 0)), band.size())),
                       QString::number(pages) + "pages_" + size.name + (help ? "_help" : ""));
      }
    }
  }
  suite().setShowHelp(false);
}

// A page whose name is too long for a tab of 150: its tab takes the room beside it and shows the
// name whole at full size where the band has that room, else narrows with the name in its hover.
TEST_F(MastheadFit, ATabWithALongNameTakesTheRoomThereIsBeforeItNarrows) {
  fakes_.prompter.textAnswers.push_back("Track day boost and knock watch");
  models_->log.addPage();
  const QString caption = QStringLiteral("TRACK DAY BOOST AND KNOCK WATCH");
  struct Case {
    QSize window;
    bool help;
    bool whole;  ///< the caption shows whole at full size
  };
  const Case cases[] = {{{1280, 800}, false, true},
                        {{1366, 768}, false, true},
                        {{1920, 1080}, false, true},
                        {{1100, 719}, true, false}};
  for (const Case& test : cases) {
    suite().setShowHelp(test.help);
    const QImage image = grabAt(test.window);
    const std::string at = std::to_string(test.window.width()) + (test.help ? " with the cheat sheet" : "");
    checkBand(at);
    const BigButton& tab = masthead().tabs().pageTab(0);
    ASSERT_EQ(tab.fields().caption, caption);
    if (test.whole) {
      EXPECT_GT(tab.width(), 150) << at;
      EXPECT_EQ(tab.shownCaption().text, caption) << at;
      EXPECT_EQ(tab.shownCaption().pixels, 16) << at;
      EXPECT_EQ(tab.toolTip(), QString()) << at;
    } else {
      EXPECT_NE(tab.shownCaption().text, caption) << at;
      EXPECT_EQ(tab.toolTip(), caption) << at;
    }
    const Masthead& band = masthead();
    saveScreenshot(image.copy(QRect(band.mapTo(window_.get(), QPoint(0, 0)), band.size())),
                   QString::number(test.window.width()) + (test.help ? "_help" : ""));
  }
  suite().setShowHelp(false);
}

// From 1100 to 1920 wide, with one, three or six pages, the cheat sheet shut and open: every part
// gives way in one order, so no tab caption, vehicle line or logo shows less at a greater width,
// and no tab is ever cut inside a letter.
TEST_F(MastheadFit, AWiderWindowNeverShowsLessAndNoTabIsCutInsideALetter) {
  grabAt(windowSizes[0].window);
  for (const std::size_t pages : {1u, 3u, 6u}) {
    addPages(pages);
    for (const bool help : {false, true}) {
      suite().setShowHelp(help);
      std::optional<Shown> narrower;
      for (int width = 1100; width <= 1920; width += 20) {
        window_->resize(width, 800);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const std::string at = std::to_string(pages) + " pages at " + std::to_string(width) + " wide" +
                               (help ? " with the cheat sheet" : "");
        checkBand(at);
        const Shown now = shownNow();
        if (narrower) checkShowsNoLess(*narrower, now, at);
        narrower = now;
      }
    }
  }
  suite().setShowHelp(false);
}

// A band narrower than any window gives it goes on giving way in the same order, past the vehicle
// line's floor down to no vehicle line at all, and still cuts no tab inside a letter.
TEST_F(MastheadFit, ABandNarrowerThanAnyWindowEmptiesTheVehicleLineLast) {
  addPages(6);
  grabAt(windowSizes[0].window);
  Masthead& band = masthead();
  std::optional<Shown> narrower;
  bool emptied = false;
  for (int width = band.minimumSizeHint().width(); width <= 760; width += 4) {
    band.resize(width, band.height());
    const std::string at = "the band alone at " + std::to_string(width) + " wide";
    checkTabs(at);
    const QString line = band.vehicleLine().text();
    emptied = emptied || line.isEmpty();
    EXPECT_TRUE(line.isEmpty() || line == vehicleText || line.endsWith(ellipsis)) << at << ": " << line.toStdString();
    EXPECT_TRUE(band.tabs().pageTab(5).isVisible()) << at << ": the page shown has no tab in view";
    const Shown now = shownNow();
    if (narrower) checkShowsNoLess(*narrower, now, at);
    narrower = now;
  }
  EXPECT_TRUE(emptied) << "the vehicle line never gave way entirely";
  EXPECT_GT(narrower->vehicleLetters, 0);
}

// Where the user tabs are too many for the band, the strip shows those it has room for, whole, and
// the edges of the others peek out at the end beyond which they are: the wheel brings them into
// view one by one, within the strip's ends, and the tab of any page shown comes into view.
TEST_F(MastheadFit, UserTabsTooManyForTheBandShowWholeWithTheOthersEdgesAndComeByTheWheel) {
  addPages(6);
  suite().setShowHelp(true);
  grabAt(windowSizes[0].window);
  PageTabs& tabs = masthead().tabs();
  QWidget& strip = tabs.pageStrip();
  const auto shownFirst = [&] { return tabs.shownTabs().first; };
  const std::size_t shownCount = tabs.shownTabs().count();
  ASSERT_LT(shownCount, 6u) << "every tab shows here";
  ASSERT_GE(shownCount, 1u);
  checkTabs("as the last page is added");
  // The last page, just added, is shown and its tab ends the strip; the others' edges stand before.
  EXPECT_EQ(shownFirst(), 6 - shownCount);
  EXPECT_TRUE(tabs.shownTabs().moreBefore);
  EXPECT_FALSE(tabs.shownTabs().moreAfter);
  // The pixels of the line colour, #263551, in which the peeking edges are framed, that the strip
  // shows before its first tab shown and after its last.
  const auto edges = [&] {
    const QImage image = strip.grab().toImage();
    const TabStrip::Fit& shown = tabs.shownTabs();
    const QRect first = in(tabs.pageTab(shown.first), strip);
    const QRect last = in(tabs.pageTab(shown.first + shown.count() - 1), strip);
    const QString line = QStringLiteral("#263551");
    return std::pair(pixelsOf(image, QRect(0, 0, first.left(), strip.height()), line),
                     pixelsOf(image, QRect(last.right() + 1, 0, strip.width() - last.right() - 1, strip.height()), line));
  };
  const auto wheel = [&](int turn) {
    const QPointF at(strip.width() / 2.0, strip.height() / 2.0);
    QWheelEvent event(at, strip.mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&strip, &event);
  };
  wheel(120);  // one notch up: back towards the first pages
  EXPECT_EQ(shownFirst(), 5 - shownCount);
  wheel(60);  // half a notch, as a trackpad turns: not yet a tab
  EXPECT_EQ(shownFirst(), 5 - shownCount);
  wheel(60);
  EXPECT_EQ(shownFirst(), 4 - shownCount);
  wheel(100 * 120);
  EXPECT_EQ(shownFirst(), 0u);
  EXPECT_FALSE(tabs.shownTabs().moreBefore);
  EXPECT_TRUE(tabs.shownTabs().moreAfter);
  EXPECT_EQ(edges().first, 0) << "edges before the first tab";
  EXPECT_GT(edges().second, 20) << "no edges after the last tab shown";
  checkTabs("scrolled to the first page");
  saveScreenshot(grabAt(windowSizes[0].window), "first");
  wheel(-100 * 120);
  EXPECT_EQ(shownFirst(), 6 - shownCount);

  models_->log.selectPage(2);
  EXPECT_EQ(shownFirst(), 0u);
  EXPECT_TRUE(tabs.pageTab(0).isVisible());
  models_->log.selectPage(5);
  EXPECT_TRUE(tabs.pageTab(3).isVisible());
  checkTabs("the fourth page shown");
  saveScreenshot(grabAt(windowSizes[0].window), "fourth");
  suite().setShowHelp(false);
}

}  // namespace
}  // namespace vantrel::test

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QLabel>
#include <QWheelEvent>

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
const char* const pageNames[] = {"Track", "Street", "Dyno", "Boost and knock watch", "Drag strip", "Fuel"};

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
    const QRect strip = in(tabs.pageStrip(), band);
    for (std::size_t i = 0; i < tabs.pageTabCount(); ++i) {
      const QRect shown = in(tabs.pageTab(i), band).intersected(strip);
      if (!shown.isEmpty()) parts.emplace_back("page tab " + std::to_string(i), shown);
    }
    return parts;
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
    const QString whole = QStringLiteral("SIMULATOR   /   NO VEHICLE");
    ASSERT_TRUE(models_->log.simulating());
    const bool cut = line.text() != whole;
    EXPECT_TRUE(!cut || line.text().endsWith(QChar(0x2026))) << at << ": " << line.text().toStdString();
    EXPECT_TRUE(whole.startsWith(line.text().chopped(cut ? 1 : 0))) << at;
    EXPECT_GT(line.text().size(), 4) << at << ": the vehicle line is all but gone";
    if (cut) {
      EXPECT_GE(line.width(), 120) << at;
    }
    EXPECT_EQ(line.toolTip(), cut ? whole : QString()) << at;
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
    // the tabs.
    bool narrowed = false;
    for (std::size_t i = 0; i < tabs.pageTabCount(); ++i) {
      narrowed = narrowed || tabs.pageTab(i).width() < std::max(150, tabs.pageTab(i).wholeWidth()) - 1;
    }
    if (narrowed) {
      const int lineEnd = cut ? in(line, band).right() + 1
                              : in(line, band).left() + QFontMetrics(line.font()).horizontalAdvance(line.text());
      EXPECT_LE(in(tabs.mainTab(), band).left() - lineEnd, 12 + 1) << at << ": room left beside narrowed tabs";
    }
    // The page shown has its tab in view.
    const std::size_t shownPage = static_cast<std::size_t>(models_->log.state().page - 2);
    EXPECT_TRUE(in(tabs.pageStrip(), band).contains(in(tabs.pageTab(shownPage), band))) << at;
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

// Where even at their least the user tabs are too wide for the band, their strip scrolls: by the
// wheel, within its ends, and to the tab of any page shown.
TEST_F(MastheadFit, UserTabsTooManyForTheBandScrollByTheWheelAndToThePageShown) {
  addPages(6);
  suite().setShowHelp(true);
  grabAt(windowSizes[0].window);
  PageTabs& tabs = masthead().tabs();
  QWidget& strip = tabs.pageStrip();
  const int inner = in(tabs.pageTab(5), strip).right() - in(tabs.pageTab(0), strip).left() + 1;
  ASSERT_LT(strip.width(), inner) << "the strip does not scroll here";
  // The last page, just added, is shown and its tab ends the strip.
  const int end = inner - strip.width();
  EXPECT_EQ(tabs.scrolled(), end);
  const auto wheel = [&](int notches) {
    const QPointF at(strip.width() / 2.0, strip.height() / 2.0);
    QWheelEvent event(at, strip.mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&strip, &event);
  };
  wheel(1);  // up: back towards the first pages
  EXPECT_EQ(tabs.scrolled(), std::max(0, end - 60));
  wheel(100);
  EXPECT_EQ(tabs.scrolled(), 0);
  EXPECT_EQ(in(tabs.pageTab(0), strip).left(), 0);
  wheel(-100);
  EXPECT_EQ(tabs.scrolled(), end);

  models_->log.selectPage(2);
  EXPECT_EQ(tabs.scrolled(), 0);
  EXPECT_TRUE(strip.rect().contains(in(tabs.pageTab(0), strip)));
  models_->log.selectPage(5);
  EXPECT_TRUE(strip.rect().contains(in(tabs.pageTab(3), strip)));
  saveScreenshot(grabAt(windowSizes[0].window));
  suite().setShowHelp(false);
}

}  // namespace
}  // namespace vantrel::test

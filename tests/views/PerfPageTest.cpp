/*
 * Drives the PERF page of a running model and checks both what it says and what it paints. Most
 * tests fill in a timer snapshot by hand, put it in the model's state and announce the display
 * aspect, which makes an existing page read the state again; a page made afterwards starts from
 * that same state. Card contents are also checked through the static makeCards, with no page at
 * all. The last two tests use the model's own timer instead, so they need a tick before the page
 * shows what the timer holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <QLabel>
#include <QScrollBar>

#include "LogSectionFixture.h"
#include "gps/PerfMeter.h"
#include "model/AppModel.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/perf/PerfCard.h"
#include "views/perf/PerfPage.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

// Stands for a figure that was not measured, and the page shows it as a dash. It never equals
// itself, so the tests look for it with std::isnan.
constexpr double nan = PerfMeter::notANumber;

// Taking the field as a member pointer lets one comparison cover a whole column of cards, in
// order. The texts become std::string, which gtest prints readably when a comparison fails.
std::vector<std::string> column(const std::vector<PerfPage::Card>& cards, QString PerfPage::Card::*field) {
  std::vector<std::string> texts;
  for (const PerfPage::Card& card : cards) texts.push_back((card.*field).toStdString());
  return texts;
}

/// The PERF page over a model whose performance copy the test sets.
class PerfPageTest : public LogSectionTest {
 protected:
  // The model has to exist before any test body runs, because fresh() and the state setters reach
  // through it.
  PerfPageTest() { start(); }

  // The state is written before the change is announced, so a page that is listening reads the new
  // snapshot. With no page yet, the state simply waits for the next one made.
  void show(std::optional<PerfMeter::Snapshot> snapshot) {
    state().perfSnap = std::move(snapshot);
    changed(AppModel::Aspect::display);
  }
  /// A copy of the model's own timer as it starts: nothing timed, the two rolling windows empty.
  PerfMeter::Snapshot fresh() const { return model_->state().perf->snapshot(); }
  // The sample's time is the same 1.0 on each call; only the channel values differ between the
  // cases that use it.
  void showSample(ChannelValues values) {
    state().sample = Sample{1.0, std::move(values), true};
    changed(AppModel::Aspect::display);
  }

  /// The grid's columns: the cards in the first row.
  static int columns(const PerfPage& page) {
    // A set keeps each left edge once, so its size is the number of columns. Cards whose top
    // differs from the first card's belong to later rows and are skipped.
    std::set<int> lefts;
    for (const PerfCard* card : page.cards()) {
      if (card->y() == page.cards().front()->y()) lefts.insert(card->x());
    }
    return static_cast<int>(lefts.size());
  }

  /// The outline, accent bar and caption colours of a framed panel, as painted.
  struct Frame {
    QString outerEdge, secondPixel, accent, pastAccent;
  };
  // The two edge pixels are read at mid-height and tell a border of one point from one of two. The
  // bar is read two points inside and two points past its right end: for a width of 46 that is x =
  // 44 and x = 48, both at y = 2.
  static Frame frameOf(QWidget& widget, int accentWidth) {
    const QImage image = widget.grab().toImage();
    const double middle = widget.height() / 2.0;
    return {colorAt(image, {0, middle}), colorAt(image, {1, middle}), colorAt(image, {accentWidth - 2.0, 2}),
            colorAt(image, {accentWidth + 2.0, 2})};
  }
};

TEST_F(PerfPageTest, BeforeTheFirstSnapshot) {
  PerfPage& page = make<PerfPage>(1280, 800);
  saveScreenshot(page.grab().toImage());

  EXPECT_EQ(page.status().mph, "-");
  EXPECT_EQ(page.status().state, "connect to the car");
  EXPECT_EQ(page.status().source, "-");
  EXPECT_EQ(page.status().densityAltitude, "-");
  EXPECT_EQ(page.status().lastRunAltitude, std::nullopt);
  EXPECT_FALSE(page.status().running);
  // The rolling cards come from the snapshot's rolls, so without a snapshot only the seven
  // standing-start cards exist.
  ASSERT_EQ(page.cards().size(), 7u) << "no rolling cards";
  const std::vector<PerfPage::Card> cards = PerfPage::makeCards(std::nullopt);
  EXPECT_EQ(column(cards, &PerfPage::Card::key),
            (std::vector<std::string>{"t60", "t100", "t60ft", "eighth", "trap8", "quarter", "trap4"}));
  EXPECT_EQ(column(cards, &PerfPage::Card::caption),
            (std::vector<std::string>{"0 - 60 mph", "0 - 100 mph", "60 ft", "1/8 mile", "1/8 trap", "1/4 mile",
                                      "1/4 trap"}));
  EXPECT_EQ(column(cards, &PerfPage::Card::units), (std::vector<std::string>{"s", "s", "s", "s", "mph", "s", "mph"}));
  for (const PerfCard* card : page.cards()) {
    EXPECT_EQ(card->card().last, "-");
    EXPECT_EQ(card->card().best, "-");
    EXPECT_FALSE(card->card().isBest);
  }
  EXPECT_TRUE(page.ignoredNote().isHidden());
  EXPECT_EQ(page.title().text(), "STANDING START   /   ROLLING        LAST RUN, WITH THE BEST EVER BENEATH IT");
  EXPECT_TRUE(page.discardButton().fields().enabled);
  EXPECT_TRUE(page.resetButton().fields().enabled);

  const Frame status = frameOf(page.statusPanel(), 46);
  EXPECT_EQ(status.outerEdge, Shade::line);
  EXPECT_EQ(status.secondPixel, Shade::panel) << "one point of border while idle";
  EXPECT_EQ(status.accent, Shade::dim);
  EXPECT_EQ(status.pastAccent, Shade::panel);
}

TEST_F(PerfPageTest, CardsOfASnapshot) {
  // Starting from fresh() gives the two rolling entries that are overwritten below.
  PerfMeter::Snapshot snapshot = fresh();
  PerfRun last;
  // 4.125 is exactly a tie in binary and prints as 4.12, rounded to the even digit. 9.876 gives
  // 9.88, 98.76 gives 98.8 and 121.04 gives 121.0; the run's figures left unset give dashes.
  last.t60 = 4.125;
  last.t100 = 9.876;
  last.trapEighth = 98.76;
  last.trapQuarter = 121.04;
  snapshot.last = last;
  // A key with no entry has no best, as t100 here: its card shows a time above a dash and cannot
  // light up.
  snapshot.best = {{"t60", 4.0}, {"trap8", 99.0}, {"trap4", 121.04}};
  snapshot.rolls[0] = {.key = "r60130", .label = "60 - 130 mph", .last = 9.5, .best = 9.5};
  snapshot.rolls[1] = {.key = "r40100", .label = "40 - 100 mph", .last = nan, .best = 6.25};
  const std::vector<PerfPage::Card> cards = PerfPage::makeCards(snapshot);

  EXPECT_EQ(column(cards, &PerfPage::Card::key),
            (std::vector<std::string>{"t60", "t100", "t60ft", "eighth", "trap8", "quarter", "trap4", "r60130",
                                      "r40100"}));
  EXPECT_EQ(column(cards, &PerfPage::Card::last),
            (std::vector<std::string>{"4.12", "9.88", "-", "-", "98.8", "-", "121.0", "9.50", "-"}))
      << "times to two decimals, traps to one";
  EXPECT_EQ(column(cards, &PerfPage::Card::best),
            (std::vector<std::string>{"4.00", "-", "-", "-", "99.0", "-", "121.0", "9.50", "6.25"}));
  EXPECT_EQ(cards[7].caption, "60 - 130 mph");
  EXPECT_EQ(cards[8].units, "s");
  std::vector<bool> lit;
  for (const PerfPage::Card& card : cards) lit.push_back(card.isBest);
  // Only trap4 (121.04 on both sides) and r60130 (9.5 on both) equal their bests. The last card
  // has a best but no last run, so it stays plain.
  EXPECT_EQ(lit, (std::vector<bool>{false, false, false, false, false, false, true, true, false}));

  show(snapshot);
  PerfPage& page = make<PerfPage>(1280, 800);
  saveScreenshot(page.grab().toImage());
  ASSERT_EQ(page.cards().size(), 9u);
  // Card 6 is the lit trap4 and card 4 the plain trap8, so both states are compared on one page.
  const Frame best = frameOf(*page.cards()[6], 28);
  EXPECT_EQ(best.outerEdge, Shade::cyan);
  EXPECT_EQ(best.secondPixel, Shade::cyan) << "two points of border";
  EXPECT_EQ(best.accent, Shade::cyan);
  const Frame plain = frameOf(*page.cards()[4], 28);
  EXPECT_EQ(plain.outerEdge, Shade::line);
  EXPECT_EQ(plain.secondPixel, Shade::panel);
  EXPECT_EQ(plain.accent, Shade::dim);
  EXPECT_EQ(plain.pastAccent, Shade::panel);
  // The rectangle starts 12 points in from the left and top, which keeps the cyan border and
  // accent bar of a lit card out of the count. What is left to find is the caption's own colour.
  const QRect caption(12, 12, 120, 14);
  EXPECT_GT(pixelsNear(page.cards()[6]->grab().toImage(), caption, Shade::cyan, 24), 0) << "a best's caption";
  EXPECT_EQ(pixelsNear(page.cards()[4]->grab().toImage(), caption, Shade::cyan, 24), 0);
}

TEST_F(PerfPageTest, ALastRunWithinHalfAThousandthOfTheBestLightsItsCard) {
  // The limit itself is outside: 12.5 against 12.4995001 differs by 0.0004999 and lights, against
  // 12.4995 it differs by 0.0005 and does not. The rule is the same on both sides of the best.
  const struct {
    double last;
    double best;
    bool lit;
  } cases[] = {
      {12.5, 12.5, true},        {12.5, 12.4995001, true}, {12.5, 12.5004999, true}, {12.5, 12.4995, false},
      {12.5, 12.5005, false},    {12.5, nan, false},       {nan, 12.5, false},
  };
  for (const auto& c : cases) {
    PerfMeter::Snapshot snapshot;
    snapshot.last = PerfRun{};
    snapshot.last->t60 = c.last;
    snapshot.best = {{"t60", c.best}};
    // No best means no entry under the key, so the one just stored is taken out again rather than
    // left as not-a-number.
    if (std::isnan(c.best)) snapshot.best.clear();
    EXPECT_EQ(PerfPage::makeCards(snapshot).front().isBest, c.lit) << c.last << " against " << c.best;
  }
}

TEST_F(PerfPageTest, ColumnsForTheGridsWidth) {
  const struct {
    // The count steps up at 720, 960 and 1200, each tried together with the width just below it.
    // It stays at 2 however narrow the grid and at 5 however wide.
    double width;
    int columns;
  } cases[] = {{100, 2}, {719, 2}, {720, 3}, {959, 3}, {960, 4}, {1199, 4}, {1200, 5}, {2400, 5}};
  for (const auto& c : cases) EXPECT_EQ(PerfPage::columnCount(c.width), c.columns) << c.width;

  // The grid is the page's width less the margins; full rows span it exactly.
  for (const auto& c : {cases[1], cases[2], cases[5], cases[6]}) {
    const int width = static_cast<int>(c.width);
    // The 24 points are the 12-point margins on both sides. The page is tall so that no vertical
    // scroll bar takes width from the grid, which the next check confirms.
    PerfPage& page = make<PerfPage>(width + 24, 1100);
    ASSERT_FALSE(page.verticalScrollBar()->isVisible()) << width;
    EXPECT_EQ(columns(page), c.columns) << width;
    const PerfCard& first = *page.cards().front();
    const PerfCard& endOfRow = *page.cards()[static_cast<std::size_t>(c.columns) - 1];
    EXPECT_EQ(first.x(), 12) << width;
    // QRect::right() is the last column inside the rectangle, so one more gives the edge.
    EXPECT_EQ(endOfRow.geometry().right() + 1, 12 + width) << width;
    // For 720 points in 3 columns the two gaps take 20 and leave 233.33 a card. Widget widths are
    // whole, hence the tolerance of 1.
    EXPECT_NEAR(first.width(), (width - 10.0 * (c.columns - 1)) / c.columns, 1) << width;
    EXPECT_EQ(first.height(), 118);
    EXPECT_EQ(page.cards()[static_cast<std::size_t>(c.columns)]->y(), first.y() + 118 + 10) << "rows 10 apart";
  }
}

TEST_F(PerfPageTest, TheStatusPanelsTexts) {
  PerfPage& page = make<PerfPage>(1280, 800);
  const struct {
    // The cases run down the order of preference: gps_speed wins over speed whenever it is there,
    // and gps_acc beside it decides how the GPS speed is described.
    ChannelValues values;
    const char* source;
  } sources[] = {
      {{{"gps_speed", 60}, {"gps_acc", 0.3}, {"speed", 97}}, "GPS, the receiver's own speed"},
      {{{"gps_speed", 60}, {"speed", 97}}, "GPS, worked out from position"},
      {{{"speed", 97}}, "ECU road speed, whole km/h"},
      {{{"rpm", 3000}}, "-"},
  };
  for (const auto& s : sources) {
    showSample(s.values);
    EXPECT_EQ(page.status().source, s.source);
  }

  const struct {
    ChannelValues values;
    // This is a fallback for samples without da: in the first case 4000 is set and the sample's
    // 1234.5 still wins. Halves go to the even number, so 1234.5 reads 1234 and 1235.5 reads 1236.
    std::optional<double> standalone;
    const char* text;
  } altitudes[] = {
      {{{"da", 1234.5}, {"da_est", 1}}, 4000, "1234 ft (estimate)"},
      {{{"da", 1235.5}, {"da_est", 0}}, std::nullopt, "1236 ft"},
      {{{"da", -80}}, std::nullopt, "-80 ft"},
      {{{"rpm", 3000}}, 4321.4, "4321 ft"},
      {{{"rpm", 3000}}, std::nullopt, "-"},
  };
  for (const auto& a : altitudes) {
    // Set ahead of showSample, whose announcement is what makes the page read both values.
    state().daStandalone = a.standalone;
    showSample(a.values);
    EXPECT_EQ(page.status().densityAltitude, a.text);
  }

  PerfMeter::Snapshot snapshot = fresh();
  snapshot.mph = 57.5;
  snapshot.status = "armed - launch when ready";
  snapshot.last = PerfRun{};
  snapshot.last->da = 2200.4;
  show(snapshot);
  EXPECT_EQ(page.status().mph, "58");
  EXPECT_EQ(page.status().state, "armed - launch when ready");
  EXPECT_EQ(page.status().lastRunAltitude, "2200 ft");
  saveScreenshot(page.grab().toImage());

  snapshot.mph = nan;
  // A last run with no altitude is reported just as no last run is: no value, rather than a dash.
  snapshot.last->da = nan;
  show(snapshot);
  EXPECT_EQ(page.status().mph, "-");
  EXPECT_EQ(page.status().lastRunAltitude, std::nullopt);
}

TEST_F(PerfPageTest, WhileARunIsTimedThePanelIsOutlinedInCyan) {
  PerfMeter::Snapshot snapshot = fresh();
  snapshot.running = true;
  snapshot.mph = 43;
  snapshot.status = "launched";
  show(snapshot);
  PerfPage& page = make<PerfPage>(1280, 800);
  saveScreenshot(page.grab().toImage());
  EXPECT_TRUE(page.status().running);
  const Frame status = frameOf(page.statusPanel(), 46);
  EXPECT_EQ(status.outerEdge, Shade::cyan);
  EXPECT_EQ(status.secondPixel, Shade::cyan);
  EXPECT_EQ(status.accent, Shade::cyan);
}

TEST_F(PerfPageTest, ARunNotCountedIsNotedUnderTheGrid) {
  PerfMeter::Snapshot snapshot = fresh();
  snapshot.ignored = PerfRun{};
  snapshot.ignored->launchThrottle = 12.4;
  show(snapshot);
  PerfPage& page = make<PerfPage>(1280, 900);
  saveScreenshot(page.grab().toImage());
  ASSERT_FALSE(page.ignoredNote().isHidden());
  EXPECT_EQ(page.ignoredNote().text(),
            "Last run not counted: launched at 12% throttle. The gate is perf_min_throttle in settings.txt.");
  const PerfCard& lastCard = *page.cards().back();
  // bottom() + 1 is the first row below the card, and the note keeps at least the grid's gap of 10
  // from it.
  EXPECT_GE(page.ignoredNote().y(), lastCard.geometry().bottom() + 1 + 10);

  snapshot.ignored.reset();
  show(snapshot);
  EXPECT_TRUE(page.ignoredNote().isHidden());
}

TEST_F(PerfPageTest, ResetBestsAsksFirst) {
  writeData("perf.txt", "t60 = 4.50\nr60130 = 9.80\n");
  // The fixture's constructor has already started a model, so a second start is needed for one
  // that reads the bests just written.
  start();
  state().page = 1;
  PerfPage& page = make<PerfPage>(1280, 800);
  model_->onTick();
  ASSERT_EQ(page.cards().front()->card().best, "4.50");

  // The answer is set before the click, because the question is asked while the click is handled.
  fakes_.prompter.yesNoAnswers = {false};
  page.resetButton().click();
  EXPECT_EQ(fakes_.prompter.asked, (std::vector<std::string>{"yes/no: Forget every best performance number?"}));
  // Read from the timer itself, so no tick is needed to see that nothing was forgotten.
  EXPECT_EQ(model_->state().perf->snapshot().best.at("t60"), 4.5) << "No keeps every best";
  EXPECT_EQ(model_->state().perf->snapshot().rolls[0].best, 9.8);

  fakes_.prompter.yesNoAnswers = {true};
  page.resetButton().click();
  model_->onTick();
  EXPECT_TRUE(model_->state().perf->snapshot().best.empty());
  EXPECT_EQ(readData("perf.txt").find("t60"), std::string::npos) << "the bests file is rewritten";
  for (const PerfCard* card : page.cards()) EXPECT_EQ(card->card().best, "-") << card->card().key.toStdString();
}

TEST_F(PerfPageTest, DiscardRunStopsTheRunBeingTimed) {
  state().page = 1;
  PerfMeter& meter = *model_->state().perf;
  // Two readings of 0 and then a 5 are enough for the timer to count a run as under way.
  meter.feed("GPS", 0.0, 0, 90, nan);
  meter.feed("GPS", 0.1, 0, 90, nan);
  meter.feed("GPS", 0.2, 5, 90, nan);
  PerfPage& page = make<PerfPage>(1280, 800);
  model_->onTick();
  ASSERT_TRUE(page.status().running);

  page.discardButton().click();
  // The click reaches the timer; the page shows the result only once this tick has brought over a
  // new snapshot.
  model_->onTick();
  EXPECT_FALSE(page.status().running);
  EXPECT_EQ(page.status().state, "run discarded - come to a stop to arm again");
}

}  // namespace
}  // namespace vantrel::test

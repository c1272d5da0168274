#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/TabStrip.h"

namespace vantrel::test {
namespace {

// Three tabs, each from its own width to the width that still shows its caption whole, then its
// floor: 100, 80, 40; 120, 60, 40; 90, 70, 40. All of them at their whole-caption widths, 10
// apart, take 80 + 60 + 70 + 20 = 230.
const std::vector<std::vector<double>> steps = {{100, 80, 40}, {120, 60, 40}, {90, 70, 40}};
constexpr double gap = 10;
constexpr double cue = 5;

TEST(TabStrip, TabsNarrowThenHideThenTheLastOneNarrowsToItsFloor) {
  struct Case {
    const char* what;
    double room;
    std::optional<std::size_t> keep;
    std::size_t first;
    std::vector<double> widths;
    bool before;
    bool after;
  };
  const Case cases[] = {
      {"room to spare", 400, std::nullopt, 0, {100, 120, 90}, false, false},
      {"every tab whole", 230, std::nullopt, 0, {80, 60, 70}, false, false},
      {"a pixel short: the last tab hides", 229, std::nullopt, 0, {80, 60}, false, true},
      {"two tabs and the mark after them", 155, std::nullopt, 0, {80, 60}, false, true},
      {"a pixel short of that: one tab", 154, std::nullopt, 0, {80}, false, true},
      {"the tab kept at the end", 229, 2, 1, {60, 70}, true, false},
      {"the tab kept in the middle, alone", 100, 1, 1, {60}, true, true},
      {"one tab narrowing", 84, std::nullopt, 0, {79}, false, true},
      {"one tab at its floor", 45, std::nullopt, 0, {40}, false, true},
      {"no room for its floor: only the mark", 44, std::nullopt, 0, {}, false, true},
      {"no room for the mark either", 4, std::nullopt, 0, {}, false, false},
  };
  for (const Case& c : cases) {
    const TabStrip::Fit fit = TabStrip::fit(steps, gap, cue, c.room, 0, c.keep);
    EXPECT_EQ(fit.first, c.first) << c.what;
    EXPECT_EQ(fit.widths, c.widths) << c.what;
    EXPECT_EQ(fit.moreBefore, c.before) << c.what;
    EXPECT_EQ(fit.moreAfter, c.after) << c.what;
    EXPECT_LE(TabStrip::width(fit, gap, cue), std::max(c.room, 0.0)) << c.what;
  }
  // Between two steps the tabs give up width together: half way from their own widths (310 and
  // the gaps) to their whole-caption ones (210 and the gaps).
  const TabStrip::Fit between = TabStrip::fit(steps, gap, cue, 280, 0, std::nullopt);
  EXPECT_EQ(between.widths, (std::vector<double>{90, 90, 80}));
}

TEST(TabStrip, TheFirstTabShownFollowsTheScrollUnlessTheKeptTabWouldHide) {
  // Room for one tab: the one scrolled to, or the kept one.
  EXPECT_EQ(TabStrip::fit(steps, gap, cue, 100, 2, std::nullopt).first, 2u);
  EXPECT_EQ(TabStrip::fit(steps, gap, cue, 100, 9, std::nullopt).first, 2u);  // past the end
  EXPECT_EQ(TabStrip::fit(steps, gap, cue, 100, 2, 0).first, 0u);
  // Room for two.
  EXPECT_EQ(TabStrip::fit(steps, gap, cue, 229, 0, 2).first, 1u);
  EXPECT_EQ(TabStrip::fit(steps, gap, cue, 229, 2, 2).first, 1u);
}

// However the room grows, the tabs shown with less room are among those shown with more, none
// of them narrower, wherever the strip was scrolled and whichever tab is kept in view.
TEST(TabStrip, MoreRoomNeverShowsLess) {
  for (const std::optional<std::size_t> keep : {std::optional<std::size_t>(), std::optional<std::size_t>(0),
                                                std::optional<std::size_t>(1), std::optional<std::size_t>(2)}) {
    for (std::size_t first = 0; first < 3; ++first) {
      TabStrip::Fit narrower = TabStrip::fit(steps, gap, cue, 0, first, keep);
      for (double room = 1; room <= 400; room += 1) {
        const TabStrip::Fit wider = TabStrip::fit(steps, gap, cue, room, narrower.first, keep);
        const std::string at = "room " + std::to_string(room) + ", kept " + (keep ? std::to_string(*keep) : "none");
        if (narrower.count() > 0) {
          ASSERT_LE(wider.first, narrower.first) << at;
          ASSERT_GE(wider.first + wider.count(), narrower.first + narrower.count()) << at;
        }
        for (std::size_t i = 0; i < narrower.count(); ++i) {
          ASSERT_GE(wider.widths[narrower.first + i - wider.first], narrower.widths[i]) << at << ", tab " << i;
        }
        if (keep && wider.count() > 0) {
          EXPECT_TRUE(*keep >= wider.first && *keep < wider.first + wider.count()) << at;
        }
        narrower = wider;
      }
    }
  }
}

TEST(TabStrip, NoTabsNothingShown) {
  const TabStrip::Fit fit = TabStrip::fit({}, gap, cue, 100, 0, std::nullopt);
  EXPECT_EQ(fit.count(), 0u);
  EXPECT_FALSE(fit.moreBefore);
  EXPECT_FALSE(fit.moreAfter);
  EXPECT_EQ(TabStrip::width(fit, gap, cue), 0);
}

}  // namespace
}  // namespace vantrel::test

#include <gtest/gtest.h>

#include "model/SqueezedRow.h"

namespace vantrel::test {
namespace {

using SqueezedRow::Item;

TEST(SqueezedRow, ButtonsNarrowTogetherDownToTheirLeastWidths) {
  // Own widths 100, 50 and 30 (180 in all); least widths 40, 20 and 30 (90 in all): together the
  // first two can spare 60 and 30.
  const std::vector<Item> items = {{100, 40}, {50, 20}, {30, 30}};
  struct Case {
    double room;
    std::vector<double> widths;
  };
  const Case cases[] = {
      {400, {100, 50, 30}},   // room to spare
      {180, {100, 50, 30}},   // just enough
      {179.1, {99.4, 49.7, 30}},
      {150, {80, 40, 30}},    // a third of what they can spare is given up
      {90.9, {40.6, 20.3, 30}},
      {90, {40, 20, 30}},     // every one at its least
      {45, {20, 10, 15}},     // less than that: the least widths in proportion
      {0, {0, 0, 0}},
      {-10, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> made = SqueezedRow::widths(items, c.room);
    ASSERT_EQ(made.size(), c.widths.size()) << c.room;
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_NEAR(made[i], c.widths[i], 1e-9) << c.room << ", item " << i;
  }
}

TEST(SqueezedRow, ALeastWidthAboveTheOwnWidthCountsAsTheOwnWidth) {
  const std::vector<Item> items = {{60, 80}, {100, 50}};
  EXPECT_EQ(SqueezedRow::leastTotal(items), 110);
  EXPECT_EQ(SqueezedRow::widths(items, 160), (std::vector<double>{60, 100}));
  EXPECT_EQ(SqueezedRow::widths(items, 135), (std::vector<double>{60, 75}));
  EXPECT_EQ(SqueezedRow::widths(items, 110), (std::vector<double>{60, 50}));
}

TEST(SqueezedRow, NoItemsNoWidths) { EXPECT_TRUE(SqueezedRow::widths({}, 100).empty()); }

TEST(SqueezedRow, SteppedItemsGiveUpOneStepAtATime) {
  // Two items with steps 150, 90, 50, 40 and 150, 60, 30, 30: in all 300, 150, 80 and 70.
  const std::vector<std::vector<double>> steps = {{150, 90, 50, 40}, {150, 60, 30, 30}};
  struct Case {
    double room;
    std::vector<double> widths;
  };
  const Case cases[] = {
      {400, {150, 150}},   // room to spare: their own widths
      {300, {150, 150}},   // just enough
      {299, {149.6, 149.4}},
      {225, {120, 105}},   // half way between the first two steps
      {150, {90, 60}},     // the second step exactly
      {115, {70, 45}},     // half way to the third
      {149, {89.43, 59.57}},
      {80, {50, 30}},      // the third
      {79, {49, 30}},      // towards the last, which the second item has reached already
      {75, {45, 30}},
      {70, {40, 30}},
      {69, {40, 30}},      // below the last step: the last step, wider than the room
      {0, {40, 30}},
  };
  for (const Case& c : cases) {
    const std::vector<double> made = SqueezedRow::stepped(steps, c.room);
    ASSERT_EQ(made.size(), c.widths.size()) << c.room;
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_NEAR(made[i], c.widths[i], 0.005) << c.room << ", item " << i;
  }
  EXPECT_EQ(SqueezedRow::stepped({}, 100), std::vector<double>{});
}

}  // namespace
}  // namespace vantrel::test

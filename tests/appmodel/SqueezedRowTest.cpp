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

}  // namespace
}  // namespace vantrel::test

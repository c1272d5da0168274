/*
 * Checks how FlowRows breaks a list of gauges into rows, in their order, by adding up nominal
 * widths until the room is used up, and how tall a gauge tile is for its style and size. The keys
 * helper reduces the rows to gauge keys so that whole layouts can be compared at once.
 */
#include <gtest/gtest.h>

#include "model/FlowRows.h"

namespace vantrel {
namespace {

GaugeSpec small(std::string key) { return {.key = std::move(key)}; }
GaugeSpec big(std::string key) { return {.key = std::move(key), .size = "big"}; }

std::vector<std::vector<std::string>> keys(const FlowRows& flow) {
  std::vector<std::vector<std::string>> rows;
  for (const std::vector<GaugeSpec>& row : flow.rows()) {
    rows.emplace_back();
    for (const GaugeSpec& gauge : row) rows.back().push_back(gauge.key);
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// The expected value is one row with nothing in it, not an empty list of rows.
TEST(FlowRows, NoGaugesGiveOneEmptyRow) { EXPECT_EQ(keys({.items = {}, .room = 1200, .columns = 6}), Rows{{}}); }

TEST(FlowRows, BigSmallMixFillsARowExactly) {
  // 1200 / 4 + 3 × 1200 / 6 + 1200 / 4 = 1200.
  FlowRows flow{.items = {big("a"), small("b"), small("c"), small("d"), big("e")}, .room = 1200, .columns = 6};
  EXPECT_EQ(keys(flow), (Rows{{"a", "b", "c", "d", "e"}}));
  flow.items.push_back(small("f"));
  EXPECT_EQ(keys(flow), (Rows{{"a", "b", "c", "d", "e"}, {"f"}}));
}

// A big gauge takes a quarter of the room whatever the column count, a small one the room divided
// by the columns; at four columns both are 1000 / 4 = 250.
TEST(FlowRows, WithFourColumnsABigGaugeIsAsWideAsASmallOne) {
  const FlowRows flow{.items = {big("a"), small("b"), big("c"), small("d"), small("e")}, .room = 1000, .columns = 4};
  EXPECT_DOUBLE_EQ(flow.nominalWidth(big("a")), 250);
  EXPECT_DOUBLE_EQ(flow.nominalWidth(small("b")), 250);
  EXPECT_EQ(keys(flow), (Rows{{"a", "b", "c", "d"}, {"e"}}));
}

TEST(FlowRows, OnePointOverTheRoomStillFitsMoreDoesNot) {
  // Seven columns of 1000 / 7: seven of them add up to the room but for rounding.
  FlowRows flow{.items = {}, .room = 1000, .columns = 7};
  for (int i = 0; i < 8; ++i) flow.items.push_back(small(std::to_string(i)));
  // Seven widths of about 142.86 fill the room, give or take rounding; the eighth would need about
  // 1142.9 and starts the second row.
  EXPECT_EQ(keys(flow).size(), 2u);
  EXPECT_EQ(keys(flow)[0].size(), 7u);
}

TEST(FlowRows, ARowRunsUpToOnePointPastTheRoom) {
  // In a room of 4 with 5 columns a big gauge takes 1 and a small one 0.8.
  FlowRows flow{.items = {big("a"), big("b"), big("c"), big("d"), small("e")}, .room = 4, .columns = 5};
  // Tiny numbers make the allowance of one point visible: 4 × 1 + 0.8 = 4.8 is past the room of 4
  // but within 5.
  EXPECT_EQ(keys(flow), (Rows{{"a", "b", "c", "d", "e"}}));  // 4.8
  flow.items.push_back(small("f"));
  EXPECT_EQ(keys(flow), (Rows{{"a", "b", "c", "d", "e"}, {"f"}}));  // 5.6 would be too wide
}

TEST(GaugeTileHeight, ByStyleAndSize) {
  struct Case {
    const char* style;
    const char* size;
    double height;
  };
  // Size matters for every style, but a big bar and a big number share the height 120.
  const Case cases[] = {{"round", "big", 230}, {"round", "small", 160}, {"bar", "big", 120},
                        {"bar", "small", 100}, {"number", "big", 120},  {"number", "small", 78}};
  for (const Case& c : cases) {
    EXPECT_EQ(gaugeTileHeight({.key = "rpm", .style = c.style, .size = c.size}), c.height) << c.style << " " << c.size;
  }
}

}  // namespace
}  // namespace vantrel

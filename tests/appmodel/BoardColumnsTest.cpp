/*
 * Checks how many columns of small tiles a board width gives, and how wide one tile then is.
 */
#include <gtest/gtest.h>

#include "model/BoardColumns.h"

namespace vantrel::test {
namespace {

TEST(BoardColumns, SmallTilesGainAColumnPer185FromFourToEight) {
  // The count is the width divided by 185, rounded down and held from 4 to 8: 924.99 still gives
  // 4, 925 gives 5.
  const std::pair<double, int> cases[] = {{0, 4},   {740, 4},  {924, 4},  {924.99, 4}, {925, 5},  {1109, 5},
                                          {1110, 6}, {1294, 6}, {1295, 7}, {1479, 7},   {1480, 8}, {5000, 8}};
  for (const auto& [width, columns] : cases) {
    EXPECT_EQ(smallTileColumns(width), columns) << width;
    EXPECT_DOUBLE_EQ(boardColumns(false, width, 4), std::max(width / columns - 8, 1.0)) << width;
  }
}

TEST(BoardColumns, BigTilesStandFourToARow) {
  EXPECT_DOUBLE_EQ(boardColumns(true, 1250, 4), 1250 / 4.0 - 8);
  EXPECT_DOUBLE_EQ(boardColumns(true, 2000, 4), 492);
  // The last argument comes off twice, once for each side: 4 costs 8, and 0 leaves the full
  // quarter.
  EXPECT_DOUBLE_EQ(boardColumns(true, 1250, 0), 312.5);
}

TEST(BoardColumns, AVeryNarrowBoardStillGivesTilesOneWide) {
  EXPECT_DOUBLE_EQ(boardColumns(true, 10, 4), 1);
  EXPECT_DOUBLE_EQ(boardColumns(false, 10, 4), 1);
  EXPECT_DOUBLE_EQ(boardColumns(false, -30, 4), 1);
  EXPECT_DOUBLE_EQ(boardColumns(true, 36, 4), 1);
  EXPECT_DOUBLE_EQ(boardColumns(true, 40, 4), 2);
}

}  // namespace
}  // namespace vantrel::test

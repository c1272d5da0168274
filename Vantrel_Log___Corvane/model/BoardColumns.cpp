/*
 * Derives a column count from the board's width, then one tile's frame width from that count.
 */
#include "model/BoardColumns.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

constexpr int bigColumns = 4;
constexpr double smallTileStep = 185;
constexpr int fewestSmallColumns = 4;
constexpr int mostSmallColumns = 8;

}  // namespace

int smallTileColumns(double width) {
  const double steps = std::trunc(width / smallTileStep);
  if (!(steps >= fewestSmallColumns)) return fewestSmallColumns;  // also a width that is not a number
  // Capped while still a double, so a huge width cannot overflow the cast; 1000 / 185 truncates to
  // 5 columns.
  return static_cast<int>(std::min<double>(steps, mostSmallColumns));
}

double boardColumns(bool big, double width, double spacing) {
  const int columns = big ? bigColumns : smallTileColumns(width);
  return std::max(width / columns - 2 * spacing, 1.0);
}

}  // namespace vantrel

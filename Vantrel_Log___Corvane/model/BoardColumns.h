#pragma once

namespace vantrel {

/// The width of one tile's frame on a board `width` wide, each tile having a margin of `spacing`
/// on every side: big tiles stand four to a row; small ones four up to a width below 925, then one
/// more for every further 185 up to eight from a width of 1480. Never less than 1.
double boardColumns(bool big, double width, double spacing);

/// How many small tiles stand in one row of a board `width` wide (4 to 8).
int smallTileColumns(double width);

}  // namespace vantrel

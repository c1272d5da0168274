#pragma once

#include <vector>

namespace vantrel {

/// How a row of buttons shares a width that may be too narrow for them: each button has its own
/// width and the least width that still shows its caption whole (shrunk).
namespace SqueezedRow {

struct Item {
  double width;  ///< the button's own width
  double least;  ///< the narrowest it may become before its caption is cut; no more than `width`
};

/// The widths of `items` in `room`, in order. With room for every own width, each keeps it; with
/// less, every button gives up the same share of what it can spare above its least width; with
/// less than the least widths together, each gets its least width in proportion. Never below 0.
std::vector<double> widths(const std::vector<Item>& items, double room);

/// The sum of the items' least widths.
double leastTotal(const std::vector<Item>& items);

}  // namespace SqueezedRow

}  // namespace vantrel

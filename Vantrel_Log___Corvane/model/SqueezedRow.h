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

/// The widths of items that give way in steps: `steps[i]` holds item i's widths from its own down
/// to its last resort, none wider than the one before, and every item has as many. In `room`, the
/// items keep the widest step at which they all fit; between that step and the next they give up
/// width together, as `widths` shares it out. With less room than the last step needs, each keeps
/// its last step, and the row is wider than the room.
std::vector<double> stepped(const std::vector<std::vector<double>>& steps, double room);

}  // namespace SqueezedRow

}  // namespace vantrel

/*
 * Shares a row's width among its items. `widths` squeezes one set of items between their own and
 * least widths; `stepped` picks the two neighbouring steps the room lies between and hands them to
 * `widths` as own and least.
 */
#include "model/SqueezedRow.h"

#include <algorithm>

namespace vantrel::SqueezedRow {

double leastTotal(const std::vector<Item>& items) {
  double total = 0;
  for (const Item& item : items) total += std::min(item.least, item.width);
  return total;
}

std::vector<double> widths(const std::vector<Item>& items, double room) {
  room = std::max(room, 0.0);
  double own = 0;
  for (const Item& item : items) own += item.width;
  const double least = leastTotal(items);

  std::vector<double> made;
  made.reserve(items.size());
  for (const Item& item : items) {
    // For items 100/60 and 50/40 in a room of 125, half of the spare 50 is kept: 80 and 45.
    const double floor = std::min(item.least, item.width);
    if (room >= own) {
      made.push_back(item.width);
    } else if (room >= least) {
      // `own > least` here, since room lies between them and is below `own`.
      made.push_back(floor + (item.width - floor) * (room - least) / (own - least));
    } else {
      made.push_back(least > 0 ? floor * room / least : 0);
    }
  }
  return made;
}

std::vector<double> stepped(const std::vector<std::vector<double>>& steps, double room) {
  if (steps.empty()) return {};
  const std::size_t count = steps.front().size();
  const auto total = [&](std::size_t step) {
    double sum = 0;
    for (const std::vector<double>& item : steps) sum += item[step];
    return sum;
  };
  for (std::size_t step = 0; step + 1 < count; ++step) {
    // Too narrow even for the next step, so look further down.
    if (room < total(step + 1)) continue;
    std::vector<Item> items;
    items.reserve(steps.size());
    for (const std::vector<double>& item : steps) items.push_back({item[step], item[step + 1]});
    return widths(items, room);
  }
  std::vector<double> last;
  last.reserve(steps.size());
  // Items without steps get width 0.
  for (const std::vector<double>& item : steps) last.push_back(count ? item[count - 1] : 0);
  return last;
}

}  // namespace vantrel::SqueezedRow

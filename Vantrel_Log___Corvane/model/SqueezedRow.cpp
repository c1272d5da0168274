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

}  // namespace vantrel::SqueezedRow

/*
 * Fills rows greedily, adding up nominal widths and opening a new row when the next gauge would
 * overrun the room.
 */
#include "model/FlowRows.h"

namespace vantrel {

namespace {

constexpr int bigColumns = 4;
// Widths that add up to the room but for rounding still fit.
constexpr double roundingAllowance = 1;

}  // namespace

double gaugeTileHeight(const GaugeSpec& gauge) {
  const bool big = gauge.size == "big";
  if (gauge.style == "round") return big ? 230 : 160;
  if (gauge.style == "bar") return big ? 120 : 100;
  // Any other style gets these heights, and any size but "big" counts as small.
  return big ? 120 : 78;
}

double FlowRows::nominalWidth(const GaugeSpec& gauge) const {
  return room / (gauge.size == "big" ? bigColumns : columns);
}

std::vector<std::vector<GaugeSpec>> FlowRows::rows() const {
  std::vector<std::vector<GaugeSpec>> rows(1);
  double used = 0;
  for (const GaugeSpec& gauge : items) {
    const double width = nominalWidth(gauge);
    // With room 800 and 8 columns, two big and four small gauges reach 800; another 100 exceeds
    // 801 and wraps. A gauge wider than the room still enters an empty row.
    if (used + width > room + roundingAllowance && !rows.back().empty()) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().push_back(gauge);
    used += width;
  }
  return rows;
}

}  // namespace vantrel

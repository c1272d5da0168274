/*
 * Finds a gauge by scanning the groups in page order; the indexes it gives hold only until groups
 * or gauges move.
 */
#include "model/GaugeLocation.h"

namespace vantrel {

std::optional<GaugeLocation> gaugeLocation(const QUuid& id, const PageSpec& page) {
  for (std::size_t group = 0; group < page.groups.size(); ++group) {
    const std::vector<GaugeSpec>& gauges = page.groups[group].gauges;
    for (std::size_t gauge = 0; gauge < gauges.size(); ++gauge) {
      if (gauges[gauge].id == id) return GaugeLocation{group, gauge};
    }
  }
  return std::nullopt;
}

}  // namespace vantrel

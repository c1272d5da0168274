#pragma once

#include <cstddef>
#include <optional>

#include <QUuid>

#include "model/PageSpec.h"

namespace vantrel {

/// Where a gauge sits on a page: its group's index and its index in that group.
struct GaugeLocation {
  std::size_t group = 0;
  std::size_t gauge = 0;

  bool operator==(const GaugeLocation&) const = default;
};

/// The first gauge of `page` (groups in order, then their gauges in order) whose id is `id`; none
/// when no gauge has it.
std::optional<GaugeLocation> gaugeLocation(const QUuid& id, const PageSpec& page);

}  // namespace vantrel

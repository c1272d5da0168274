#pragma once

#include <vector>

#include "model/PageSpec.h"

namespace vantrel {

/// The height of a user-page gauge's tile: a round dial 230 big and 160 small, a bar 120 and 100, a
/// number 120 and 78.
double gaugeTileHeight(const GaugeSpec& gauge);

/// How the gauges of one group of a user page fill rows: in order, each row taking gauges until the
/// next would not fit. A big gauge is as wide as a quarter of the room, a small one as one of
/// `columns`, each with its margins.
struct FlowRows {
  std::vector<GaugeSpec> items;  ///< the gauges to lay out, in order
  double room = 0;               ///< the width available
  int columns = 4;               ///< how many small gauges fit in a row

  /// The rows, top to bottom; never empty: no gauges give one empty row.
  std::vector<std::vector<GaugeSpec>> rows() const;

  /// The width a gauge takes in a row, margins included.
  double nominalWidth(const GaugeSpec& gauge) const;
};

}  // namespace vantrel

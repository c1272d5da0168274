#pragma once

#include <optional>
#include <string>

#include "model/Theme.h"

namespace vantrel {

/// Everything one gauge tile shows, built afresh for every draw. The flash phase of a flagged tile
/// is not part of it: views take that from the model's `flashOn`.
struct TileState {
  std::string caption;            ///< the tile's title
  std::string units;              ///< the channel's units; may be empty
  std::string value = "-";        ///< "-" without a value, "n/a" when the ECU lacks the channel
  std::optional<double> reading;  ///< the raw value behind `value`
  double low = 0;                 ///< low end of the channel's gauge range
  double high = 0;                ///< high end of the channel's gauge range
  std::string min;                ///< the lowest value seen as text; empty when none
  std::string max;                ///< the highest value seen as text; empty when none
  Color accent;                   ///< the tile's accent colour
  bool disabled = false;          ///< the current source has no data for the channel
  bool alert = false;             ///< the value is in its warning band (knock, DAM)
  bool danger = false;            ///< a danger rule of the channel holds now
  bool held = false;              ///< a danger rule of the channel fired since min/max were reset
  bool colorValue = false;        ///< the caller named a colour of its own (any word but "auto")
  std::optional<std::string> tag;  ///< "UNCONFIRMED" or none

  bool operator==(const TileState&) const = default;
};

}  // namespace vantrel

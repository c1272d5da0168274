#pragma once

#include "model/TileState.h"

namespace vantrel {

/// Every colour, size and switch of a gauge tile, worked out from what it shows and how: the
/// number or bar tile and the round gauge (which reads the frame, caption, value and min/max parts
/// of it, and its own track colour) paint from this alone.
///
/// A tile whose danger rule holds flashes with the model's flash phase: white content on the alert
/// colour. A disabled tile never flashes and shows only its caption and value, dimmed.
struct TileLook {
  /// Flashing content; the palette has no pure white.
  static constexpr Color white = Theme::srgb(1, 1, 1);

  bool flash = false;
  Color accent;  ///< the shown accent: grey when disabled, the alert colour on a warning

  Color background;
  Color border;
  double borderWidth = 1;  ///< drawn inside the tile's edge
  Color strip;             ///< the accent strip at the top-left corner
  double stripWidth = 24;

  Color caption;
  double captionPixels = 0;
  Color value;
  double valuePixels = 0;
  bool showUnits = false;  ///< only with a units text and data
  Color units;

  bool showNoteTag = false;
  bool showPeakTag = false;  ///< the peak tag's colours swap while `flash`

  bool showMinMax = false;
  Color minMaxLabel;   ///< "min" and "max"
  Color minMaxNumber;  ///< the two numbers
  double minMaxPixels = 0;

  bool showBar = false;
  Color gaugeColor;  ///< of the lit segments and the round gauge's value arc
  int litSegments = 0;

  Color track;  ///< the round gauge's track, drawn at `trackOpacity`
  double trackOpacity = 1;
  Color dialLabel;  ///< the round gauge's range labels

  static TileLook of(const TileState& s, bool big, bool bar, bool hover, bool flashOn);

  bool operator==(const TileLook&) const = default;
};

}  // namespace vantrel

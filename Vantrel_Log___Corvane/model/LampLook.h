#pragma once

#include <optional>

#include "link/DTC.h"
#include "model/Theme.h"

namespace vantrel {

/// How a warning lamp of the tachometer shows its state: the symbol's outline in the line colour
/// while there is no state, filled and dim while the lamp is off, filled and bright with a glow
/// while it is on.
struct LampLook {
  bool filled = false;
  Color color = Theme::line;
  double opacity = 1;
  /// The halo's colour; none while the lamp is not on.
  std::optional<Color> glow;
  double glowOpacity = 0;

  /// Outline without a check-engine state; on only while the ECU says the light is on.
  static LampLook checkEngine(const std::optional<DTC::Status>& status);
  /// Outline without an oil-pressure state.
  static LampLook oilPressure(std::optional<bool> lit);

  bool operator==(const LampLook&) const = default;
};

}  // namespace vantrel

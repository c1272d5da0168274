/*
 * Turns a lamp's optional on/off state into the look it is drawn with; both lamps share one
 * mapping and differ only in their lit colour.
 */
#include "model/LampLook.h"

namespace vantrel {

namespace {

constexpr double offOpacity = 0.45;
constexpr double glowOpacity = 0.7;

LampLook lookOf(std::optional<bool> on, Color onColor) {
  if (!on) return {};
  // Glow stays unset here, so a dim lamp has no halo.
  if (!*on) return {.filled = true, .color = Theme::dim, .opacity = offOpacity};
  return {.filled = true, .color = onColor, .glow = onColor, .glowOpacity = glowOpacity};
}

}  // namespace

LampLook LampLook::checkEngine(const std::optional<DTC::Status>& status) {
  return lookOf(status ? std::optional<bool>(status->milOn) : std::nullopt, Theme::amber);
}

LampLook LampLook::oilPressure(std::optional<bool> lit) { return lookOf(lit, Theme::bad); }

}  // namespace vantrel

/*
 * Picks each colour through its own chain of tests in which the first match wins, so their order
 * decides which state prevails.
 */
#include "model/ButtonLook.h"

namespace vantrel {

namespace {

Color captionColor(const ButtonLook::State& s) {
  // Comes before the latched test, so a disabled latched button has a dim caption on its red fill.
  if (!s.enabled) return Theme::dim;
  if (s.primary || s.on) return Theme::bg;
  if (s.armed) return Theme::cyan;
  return Theme::text;
}

Color fillColor(const ButtonLook::State& s) {
  if (s.on) return Theme::bad;
  if (s.primary && s.enabled) return Theme::cyan;
  if (s.enabled && s.hover) return Theme::line;
  return Theme::panel;
}

Color borderColor(const ButtonLook::State& s) {
  if (s.on) return Theme::bad;
  if (s.primary || s.armed) return Theme::cyan;
  return Theme::line;
}

}  // namespace

ButtonLook ButtonLook::of(const State& state) {
  return {.caption = captionColor(state), .fill = fillColor(state), .border = borderColor(state)};
}

}  // namespace vantrel

#pragma once

#include <string_view>

namespace vantrel {

/// An opaque colour as sRGB components, each 0 to 1 for a colour the screen can show. Components
/// outside that range are kept: a blend past its second colour gives them, and the view that draws
/// such a colour decides how to show it.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;

  bool operator==(const Color&) const = default;
};

/// The one palette every view of the window draws with.
namespace Theme {

/// The opaque sRGB colour of the three components (0 to 1).
constexpr Color srgb(double red, double green, double blue) { return {red, green, blue}; }

namespace detail {
constexpr Color bytes(int red, int green, int blue) { return srgb(red / 255.0, green / 255.0, blue / 255.0); }
}  // namespace detail

inline constexpr Color bg = detail::bytes(0x09, 0x0D, 0x1B);       ///< window and notice background
inline constexpr Color panel = detail::bytes(0x11, 0x1A, 0x2C);    ///< tile and idle button fill
inline constexpr Color line = detail::bytes(0x26, 0x35, 0x51);     ///< borders, dividers, hovered fill
inline constexpr Color text = detail::bytes(0xF0, 0xF7, 0xFF);     ///< normal text; the colour word "white"
inline constexpr Color dim = detail::bytes(0xA0, 0xB1, 0xC9);      ///< secondary text and captions
inline constexpr Color bad = detail::bytes(0xFF, 0x62, 0x5D);      ///< alerts, a latched button; "red"
inline constexpr Color cyan = detail::bytes(0x46, 0xE6, 0xE0);     ///< the main accent
inline constexpr Color pink = detail::bytes(0xFF, 0x65, 0xBC);     ///< the second accent
inline constexpr Color green = detail::bytes(0x5C, 0xE6, 0x8A);    ///< file names in the cheat sheet
inline constexpr Color amber = detail::bytes(0xFF, 0xB8, 0x4D);    ///< key names, the Tune notice's second line
inline constexpr Color deepRed = detail::bytes(0x31, 0x18, 0x23);  ///< background of an alerting tile

}  // namespace Theme

/// The palette colour a gauge's colour word names: "cyan", "pink", "white" (the palette's text
/// colour, not pure white), "green", "amber" and "red" (the alert colour), matched exactly and
/// case-sensitively. Any other word, "auto" and the empty word among them, gives `fallback`.
Color colorNamed(std::string_view word, Color fallback);

/// The colour `t` of the way from `a` to `b`, component by component. `t` is not clamped: 0 gives
/// `a`, 1 gives `b`, and beyond them the line through both colours goes on.
Color blendColor(Color a, Color b, double t);

}  // namespace vantrel

#pragma once

#include <QFont>

namespace vantrel {

/// The sizes of the platform's named text styles, in logical pixels.
namespace TextStyle {
inline constexpr double title3 = 15;
inline constexpr double callout = 12;
inline constexpr double body = 13;
}  // namespace TextStyle

/// The system font at `pixels` logical pixels (fractions kept: a size of 32/3 stays 10.67), bold
/// or regular. Every view sizes its text through this one function, so a size in the layout is the
/// size on the screen.
QFont systemFont(double pixels, bool bold = false);

/// The system's monospaced font at `pixels` logical pixels, of `weight`.
QFont monospacedFont(double pixels, QFont::Weight weight = QFont::Normal);

}  // namespace vantrel

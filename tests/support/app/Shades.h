#pragma once

namespace vantrel::test {

/// The palette as the grabs show it, written out here rather than read from the product's theme,
/// so a colour changed there by mistake shows up in the tests.
namespace Shade {
inline const char* const bg = "#090d1b";
inline const char* const panel = "#111a2c";
inline const char* const line = "#263551";
inline const char* const text = "#f0f7ff";
inline const char* const dim = "#a0b1c9";
inline const char* const bad = "#ff625d";
inline const char* const cyan = "#46e6e0";
inline const char* const pink = "#ff65bc";
inline const char* const green = "#5ce68a";
inline const char* const amber = "#ffb84d";
}  // namespace Shade

}  // namespace vantrel::test

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Number texts that never depend on the process locale: "1.5" is "1.5" wherever the program runs.
/// Files, protocols and display texts all go through these, never through the C locale.
namespace vantrel::NumberText {

/// `value` as C's "%.<decimals>f" would print it in the "C" locale ("nan", "inf", "-inf" included).
std::string fixed(double value, int decimals);

/// `fixed` appended to `out`, for writers of many numbers into one text.
void appendFixed(std::string& out, double value, int decimals);

/// `value` as C's "%.<significant>g" would print it in the "C" locale (`significant` up to 800).
std::string general(double value, int significant);

/// The shortest text that reads back as the same double, a whole number keeping a point and one
/// zero: 100 gives "100.0", 14.7 gives "14.7", 1e20 gives "1e+20", 0.1 + 0.2 gives
/// "0.30000000000000004"; "inf", "-inf" and "nan" as they are.
std::string shortest(double value);

/// `value` rounded half away from zero and written with en_US grouping ("1,234,567", "-1,200", "0");
/// "-" for a value that is not finite.
std::string groupedWhole(double value);

/// The whole text as a floating-point number: an optional sign, then a decimal number with an
/// optional exponent, a hexadecimal number ("0x1.8p3"), "inf", "infinity" or "nan" in any case.
/// No blanks. None unless every character is used.
std::optional<double> parseDouble(std::string_view text);

/// `parseDouble` for figures read from files: a text that reads as an infinity or not-a-number
/// ("inf", "nan", "1e999") is no figure either, so one such field cannot spoil a range or a span.
std::optional<double> parseFiniteDouble(std::string_view text);

/// The whole text as a plain decimal number: an optional sign, digits with an optional "." and an
/// optional exponent ("3.9", "-.5", "1e3"). No hexadecimal, infinity or not-a-number, no blanks, no
/// "," (a hand-edited "3,900" is not a number). An overflowing exponent gives an infinity.
std::optional<double> parseDecimal(std::string_view text);

/// A decimal text (as `parseDecimal` reads it) rounded on its own digits to `places` decimals,
/// halves away from zero, and written plainly: no exponent, no grouping, "." as the point, no
/// trailing zeros after it, no point for a whole number, never "-0". Working on the digits rather
/// than on the nearest double means "1.0045" gives "1.005". None for a text that is not such a
/// number or whose exponent is beyond any double's.
std::optional<std::string> roundedDecimal(std::string_view text, int places);

/// The whole text as a signed 64-bit decimal number: an optional "+" or "-", then one or more digits.
/// None for anything else, an overflow included.
std::optional<std::int64_t> parseInt64(std::string_view text);

/// The whole text as an unsigned 32-bit number in base 16 (digits only, no prefix, no sign).
std::optional<std::uint32_t> parseHex32(std::string_view text);

/// `value` in upper-case hexadecimal, zero-padded to at least `digits` digits ("2B1", "CFF0001").
std::string hex(std::uint32_t value, int digits = 1);

/// A count with its noun, the noun taking a plain "s" unless the count is exactly one: "1 byte",
/// "0 bytes", "12 bytes". For nouns whose plural is that "s".
std::string counted(std::uintmax_t count, std::string_view noun);

}  // namespace vantrel::NumberText

#include "platform/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace vantrel::NumberText {
namespace {

// Large enough for "%.Nf" of the largest double (309 integer digits) with the widest precision
// we allow, and for "%.Ng" with the most significant digits we allow.
constexpr int maxDecimals = 100;
constexpr std::size_t bufferSize = 1024;

void appendChars(std::string& out, double value, std::chars_format format, int precision) {
  char buffer[bufferSize];
  const auto result = std::to_chars(buffer, buffer + bufferSize, value, format, precision);
  if (result.ec == std::errc{}) out.append(buffer, result.ptr);
}

/// The fixed text of a value of moderate size with few decimals, worked out in whole numbers: the
/// general formatter costs several times more, and files of many cells are written this way. Gives
/// exactly what the general formatter gives (the exact binary value rounded half to even), and
/// false, writing nothing, outside the range where that is proven.
bool appendSmallFixed(std::string& out, double value, int decimals) {
  constexpr std::array<std::uint64_t, 7> powers = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};
  constexpr double largestScaled = 1099511627776.0;  // 2^40: the fraction's grid is at most 2^-12
  constexpr double smallest = 1e-250;                // the rounding error below stays a normal number
  if (decimals < 0 || decimals >= static_cast<int>(powers.size())) return false;
  const double magnitude = std::fabs(value);
  const double scale = static_cast<double>(powers[decimals]);
  if (!(magnitude * scale < largestScaled) || (magnitude != 0 && magnitude < smallest)) return false;

  const double scaled = magnitude * scale;
  const double error = std::fma(magnitude, scale, -scaled);  // exactly: magnitude * scale = scaled + error
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact: both lie on the grid of scaled's last bit
  bool up = false;
  if (fraction >= 0.25) {
    // Exact (Sterbenz); when not zero it is at least one grid step, more than the error can be.
    const double beyondHalf = fraction - 0.5;
    const double sign = beyondHalf != 0 ? beyondHalf : error;
    up = sign > 0 || (sign == 0 && std::fmod(whole, 2) == 1);
  }
  const auto units = static_cast<std::uint64_t>(whole) + (up ? 1 : 0);

  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, units).ptr;
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (std::signbit(value)) out += '-';
  const auto places = static_cast<std::size_t>(decimals);
  if (text.size() <= places) {  // "0." and the leading zeros of the decimals
    out += '0';
    if (places > 0) out += '.';
    out.append(places - text.size(), '0');
    out += text;
    return true;
  }
  out.append(text.substr(0, text.size() - places));
  if (places > 0) {
    out += '.';
    out.append(text.substr(text.size() - places));
  }
  return true;
}

std::string toChars(double value, std::chars_format format, int precision) {
  std::string text;
  appendChars(text, value, format, precision);
  return text;
}

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool startsWithHexPrefix(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool hasOnlyDecimalCharacters(std::string_view text) {
  bool digit = false;
  for (const char c : text) {
    if (isDigit(c)) {
      digit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
      return false;
    }
  }
  return digit;
}

// Past any double's exponent (about 10^±324) however many digits the mantissa has; larger
// exponents are refused rather than written out.
constexpr std::int64_t largestDecimalExponent = 4096;

/// A decimal number as its significant digits and the place of the point: the value is
/// 0.<digits> × 10^point, with no leading zero in `digits` (empty for zero).
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  std::int64_t point = 0;
};

std::optional<DecimalDigits> decimalDigits(std::string_view text) {
  if (!parseDecimal(text)) return std::nullopt;  // the grammar, checked once
  DecimalDigits number;
  if (text.front() == '+' || text.front() == '-') {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t exponentAt = text.find_first_of("eE");
  std::int64_t exponent = 0;
  if (exponentAt != std::string_view::npos) {
    const auto parsed = parseInt64(text.substr(exponentAt + 1));
    if (!parsed || *parsed > largestDecimalExponent || *parsed < -largestDecimalExponent) return std::nullopt;
    exponent = *parsed;
    text = text.substr(0, exponentAt);
  }
  std::int64_t wholeDigits = 0;
  bool beforePoint = true;
  for (const char c : text) {
    if (c == '.') {
      beforePoint = false;
      continue;
    }
    if (beforePoint) ++wholeDigits;
    if (number.digits.empty() && c == '0') {
      --wholeDigits;  // a leading zero moves the point, not the value
      continue;
    }
    number.digits.push_back(c);
  }
  number.point = wholeDigits + exponent;
  return number;
}

/// Adds one unit in the last place of `number.digits`, carrying into a new leading digit.
void incrementLastDigit(DecimalDigits& number) {
  for (auto digit = number.digits.rbegin(); digit != number.digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  number.digits.insert(number.digits.begin(), '1');
  ++number.point;
}

std::string plainText(const DecimalDigits& number) {
  std::string digits = number.digits;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return "0";
  std::string text = number.negative ? "-" : "";
  const auto count = static_cast<std::int64_t>(digits.size());
  if (number.point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-number.point), '0');
    text += digits;
  } else if (number.point >= count) {
    text += digits;
    text.append(static_cast<std::size_t>(number.point - count), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(number.point));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(number.point));
  }
  return text;
}

/// The value of the common short form of a number in a file, "1234.567": digits with an optional
/// fraction, 15 significant digits at most, 22 decimals at most. Both the digits read as a whole
/// number and the power of ten are exact doubles then, so one division rounds exactly as from_chars
/// would, several times faster. None for any other text, which takes the general path.
std::optional<double> shortDecimal(std::string_view text) {
  constexpr int maxSignificant = 15;
  constexpr int maxDecimals = 22;
  static constexpr auto powersOfTen = [] {
    std::array<double, maxDecimals + 1> powers{};
    double power = 1;
    for (double& entry : powers) {
      entry = power;
      power *= 10;
    }
    return powers;
  }();
  std::uint64_t digits = 0;
  int significant = 0;
  int decimals = -1;  // none until the point
  bool anyDigit = false;
  for (const char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    anyDigit = true;
    if (decimals >= 0 && ++decimals > maxDecimals) return std::nullopt;
    if (digits == 0 && c == '0') continue;  // a leading zero adds no significant digit
    if (++significant > maxSignificant) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!anyDigit || text.back() == '.') return std::nullopt;
  return static_cast<double>(digits) / powersOfTen[static_cast<std::size_t>(std::max(decimals, 0))];
}

}  // namespace

std::string fixed(double value, int decimals) {
  std::string text;
  appendFixed(text, value, decimals);
  return text;
}

void appendFixed(std::string& out, double value, int decimals) {
  if (!appendSmallFixed(out, value, decimals)) {
    appendChars(out, value, std::chars_format::fixed, std::clamp(decimals, 0, maxDecimals));
  }
}

std::string general(double value, int significant) {
  // A double has at most 767 significant decimal digits; beyond those printf writes only zeros.
  constexpr int maxSignificant = 800;
  return toChars(value, std::chars_format::general, std::clamp(significant, 1, maxSignificant));
}

std::string shortest(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string groupedWhole(double value) {
  if (!std::isfinite(value)) return "-";
  const double rounded = std::round(value);  // halves away from zero
  std::string digits = toChars(std::fabs(rounded), std::chars_format::fixed, 0);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3 + 1);
  if (rounded < 0) grouped.push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::optional<double> parseDouble(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (const auto value = shortDecimal(text)) return negative ? -*value : *value;
  // from_chars would take a second sign itself; a text such as "--5" is not a number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (startsWithHexPrefix(text)) {
    text.remove_prefix(2);
    format = std::chars_format::hex;
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
  if (result.ptr != text.data() + text.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; strtod tells an overflow (infinity) from an underflow.
    const std::string copy(text);
    value = format == std::chars_format::hex ? strtod_l(("0x" + copy).c_str(), nullptr, cLocale())
                                             : strtod_l(copy.c_str(), nullptr, cLocale());
  } else if (result.ec != std::errc{}) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<double> parseFiniteDouble(std::string_view text) {
  const auto value = parseDouble(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<double> parseDecimal(std::string_view text) {
  if (!hasOnlyDecimalCharacters(text)) return std::nullopt;
  return parseDouble(text);
}

std::optional<std::string> roundedDecimal(std::string_view text, int places) {
  auto number = decimalDigits(text);
  if (!number) return std::nullopt;
  const std::int64_t kept = number->point + places;
  if (kept < 0) return "0";  // even the first digit lies below half a unit of the last place
  if (kept < static_cast<std::int64_t>(number->digits.size())) {
    const bool roundUp = number->digits[static_cast<std::size_t>(kept)] >= '5';
    number->digits.resize(static_cast<std::size_t>(kept));
    if (roundUp) incrementLastDigit(*number);
  }
  return plainText(*number);
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> parseHex32(std::string_view text) {
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string hex(std::uint32_t value, int digits) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.push_back(hexDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.append(static_cast<std::size_t>(digits) - text.size(), '0');
  return {text.rbegin(), text.rend()};
}

std::string counted(std::uintmax_t count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text += noun;
  if (count != 1) text += 's';
  return text;
}

}  // namespace vantrel::NumberText

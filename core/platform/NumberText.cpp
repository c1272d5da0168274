#include "platform/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace vantrel::NumberText {
namespace {

// Large enough for "%.Nf" of the largest double (309 integer digits) with the widest precision
// we allow.
constexpr int maxDecimals = 100;
constexpr std::size_t bufferSize = 512;

std::string toChars(double value, std::chars_format format, int precision) {
  char buffer[bufferSize];
  const auto result = std::to_chars(buffer, buffer + bufferSize, value, format, precision);
  if (result.ec != std::errc{}) return {};
  return std::string(buffer, result.ptr);
}

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool startsWithHexPrefix(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::string fixed(double value, int decimals) {
  const int precision = decimals < 0 ? 0 : (decimals > maxDecimals ? maxDecimals : decimals);
  return toChars(value, std::chars_format::fixed, precision);
}

std::string general(double value, int significant) {
  return toChars(value, std::chars_format::general, significant < 1 ? 1 : significant);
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

}  // namespace vantrel::NumberText

/*
 * Carries a parameter from its definition to a displayed number. The constructors prepare the
 * expression and the decimals once; `addresses` then says which bytes to ask for, and `decode`
 * takes the reply through a length check, `rawNumber` and the expression, giving up with no value
 * at the first step that fails. The two text helpers at the end serve the display side and hold no
 * state.
 */
#include "settings/ParamDef.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

namespace vantrel {
namespace {

// The bytes shifted in, first byte first; bytes beyond the width push the earliest ones out.
template <class Whole>
Whole bigEndian(std::span<const std::uint8_t> bytes) {
  Whole value = 0;
  // The bytes 0B B8 give 11 × 256 + 184 = 3000.
  for (const std::uint8_t byte : bytes) value = static_cast<Whole>(value << 8) | byte;
  return value;
}

std::optional<double> rawNumber(ParamDef::Kind kind, std::span<const std::uint8_t> bytes) {
  // A double holds whole numbers exactly up to 2^53, so replies of up to six bytes lose nothing
  // here.
  if (kind == ParamDef::Kind::unsigned_) return static_cast<double>(bigEndian<std::uint64_t>(bytes));
  const auto pattern = bigEndian<std::uint32_t>(bytes);
  // In IEEE 754 all eight exponent bits set mark both infinity and not-a-number, so one test on
  // the pattern catches the two: 7F800000 is refused, while 3F800000 passes as 1.0.
  constexpr std::uint32_t exponentBits = 0x7F80'0000;
  if ((pattern & exponentBits) == exponentBits) return std::nullopt;  // infinite or not-a-number
  return static_cast<double>(std::bit_cast<float>(pattern));
}

}  // namespace

ParamDef::ParamDef(std::string key, std::string name, std::string source, std::uint32_t address, int length,
                   std::optional<int> byteIndex, std::optional<int> bit, std::string units,
                   std::string_view expression, std::string_view format, Kind kind,
                   std::optional<double> gaugeMin, std::optional<double> gaugeMax)
    : key(std::move(key)),
      name(std::move(name)),
      source(std::move(source)),
      address(address),
      length(length),
      byteIndex(byteIndex),
      bit(bit),
      units(std::move(units)),
      expr(expression),
      decimals(decimalsOfFormat(format)),
      kind(kind),
      gaugeMin(gaugeMin),
      gaugeMax(gaugeMax) {}

std::optional<double> ParamDef::decode(std::span<const std::uint8_t> bytes) const {
  // The sign is tested first because a negative length would become a huge number in the cast to
  // an unsigned size.
  if (length < 0 || bytes.size() != static_cast<std::size_t>(length)) return std::nullopt;
  const auto x = rawNumber(kind, bytes);
  if (!x) return std::nullopt;
  return expr.evaluate(*x);
}

std::vector<std::uint32_t> ParamDef::addresses() const {
  std::vector<std::uint32_t> list;
  if (length < 1) return list;
  // Added in 64 bits so that the sum cannot wrap: address FFFFFFFE with length 4 would end at
  // 100000001, is cut to FFFFFFFF and gives two addresses.
  const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t{address} + static_cast<std::uint64_t>(length) - 1,
                                                     std::numeric_limits<std::uint32_t>::max());
  list.reserve(static_cast<std::size_t>(last - address + 1));
  // The counter is 64 bits wide as well; a 32-bit one could never pass a `last` of FFFFFFFF, and
  // the loop would not end.
  for (std::uint64_t each = address; each <= last; ++each) list.push_back(static_cast<std::uint32_t>(each));
  return list;
}

ComputedDef::ComputedDef(std::string key, std::string name, std::string units, std::string_view expression,
                         std::string_view format)
    : key(std::move(key)),
      name(std::move(name)),
      units(std::move(units)),
      expr(expression),
      decimals(decimalsOfFormat(format)) {}

int decimalsOfFormat(std::string_view format) {
  const auto point = format.find('.');
  if (point == std::string_view::npos) return 0;
  // Characters, not bytes: a UTF-8 continuation byte (10xxxxxx) adds nothing.
  return static_cast<int>(std::count_if(format.begin() + static_cast<std::ptrdiff_t>(point) + 1, format.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string addressText(std::uint32_t address) {
  // Eight hexadecimal digits hold the largest 32-bit value, so `to_chars` cannot run out of room.
  // It writes no terminating zero, hence the use of `end`.
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, address, 16).ptr;
  std::string text = "0x";
  const auto count = static_cast<std::size_t>(end - digits);
  // 0x13 yields two digits and gets four zeros in front; an address of seven or eight digits is
  // kept whole.
  if (count < 6) text.append(6 - count, '0');
  for (const char* digit = digits; digit != end; ++digit) {
    // `to_chars` writes letters in lower case; digits pass through unchanged.
    text += *digit >= 'a' ? static_cast<char>(*digit - 'a' + 'A') : *digit;
  }
  return text;
}

}  // namespace vantrel

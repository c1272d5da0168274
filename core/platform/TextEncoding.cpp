/*
 * Checks and converts text one UTF-8 sequence at a time. The validator, the lossy decoder and the
 * encoder to Windows-1252 all step through their input by the length that one strict check
 * returns, and zero from it is their sign of bad input. One table serves both directions of the
 * code page, which keeps encoding the inverse of decoding.
 */
#include "platform/TextEncoding.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel::TextEncoding {
namespace {

/// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when it is
/// ill-formed or cut short.
std::size_t sequenceLength(std::string_view bytes) {
  // Bytes are compared as unsigned, since a plain char may be negative from 0x80 up.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const auto continuation = [&](std::size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
  // The view must not be empty: the first byte is read without a length check, and the callers
  // loop only while bytes remain.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF can only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms.
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return continuation(1) ? 2 : 0;
  if (lead < 0xF0) {
    if (!continuation(1) || !continuation(2)) return 0;
    const std::uint8_t second = byte(1);
    if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
    if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead < 0xF5) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    const std::uint8_t second = byte(1);
    if (lead == 0xF0 && second < 0x90) return 0;   // overlong
    if (lead == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// Writes three bytes at most, so the code point must not exceed 0xFFFF; the callers pass table
// entries, single bytes or U+FFFD. 0x20AC becomes E2 82 AC.
void appendCodePoint(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<std::uint16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// The code point of the well-formed UTF-8 sequence of `length` bytes at the start of `bytes`.
std::uint32_t codePointAt(std::string_view bytes, std::size_t length) {
  // Indexed by sequence length, the mask strips the length marker from the lead byte. For E2 82 AC
  // the value grows from 0x02 to 0x82 to 0x20AC.
  constexpr std::uint8_t leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t codePoint = static_cast<std::uint8_t>(bytes[0]) & leadBits[length];
  for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  return codePoint;
}

/// The Windows-1252 byte of a code point; none when the code page has none.
std::optional<char> windows1252Byte(std::uint32_t codePoint) {
  // 0x80 to 0x9F must go through the table: U+0081 is found there and keeps its number, while
  // U+0080 has no entry and so no byte.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
  for (std::size_t i = 0; i < windows1252High.size(); ++i) {
    if (windows1252High[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = sequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string fromWindows1252(std::string_view bytes) {
  std::string out;
  // A guess at the growth, not a bound: a byte from 0x80 up becomes two or three bytes, and the
  // string grows if needed.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    appendCodePoint(out, byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : byte);
  }
  return out;
}

std::optional<std::string> toWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) return std::nullopt;
    const auto byte = windows1252Byte(codePointAt(text, length));
    if (!byte) return std::nullopt;
    out.push_back(*byte);
    text.remove_prefix(length);
  }
  return out;
}

std::string fromUTF8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = sequenceLength(bytes);
    if (length == 0) {
      appendCodePoint(out, 0xFFFD);
      // Only one byte is dropped, so a valid sequence right after a bad byte is still found. A
      // text cut off after E2 82 gives two replacement characters.
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

std::string fromUTF8OrWindows1252(std::string bytes) {
  // The choice covers the whole text: a single ill-formed byte makes even its valid multi-byte
  // sequences read as Windows-1252.
  if (isValidUTF8(bytes)) return bytes;
  return fromWindows1252(bytes);
}

}  // namespace vantrel::TextEncoding

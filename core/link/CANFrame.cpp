/*
 * Converts a CAN frame to one line of text and back, and to a lookup number and a hash. Reading
 * checks the pieces one after another and gives up at the first that does not fit, so a caller
 * gets a whole frame or none. The extended flag steers both directions: it picks the identifier's
 * width and suffix when writing, and its upper limit when reading.
 */
#include "link/CANFrame.h"

#include <charconv>

#include "platform/NumberText.h"
#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr std::uint32_t extendedLimit = 0x20000000;
constexpr std::uint32_t standardLimit = 0x800;
constexpr std::size_t maxDataBytes = 8;
constexpr std::uint32_t extendedFlag = 0x80000000u;

// Ten characters hold the largest 32-bit value, 4294967295, so the conversion cannot run out of
// room. to_chars writes no terminator, hence the append up to result.ptr.
void appendDecimal(std::string& text, std::uint32_t value) {
  char buffer[10];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

/// The whole text as an unsigned decimal number: digits only.
std::optional<std::uint32_t> parseDecimal32(std::string_view text) {
  std::uint32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // from_chars stops at the first non-digit without an error: "12a" gives 12 with the pointer
  // short of the end, so the end is compared too. 4294967296 sets an error instead of wrapping.
  if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string CANFrame::idText() const {
  std::string text;
  text += NumberText::hex(id, extended ? 8 : 3);
  if (extended) text.push_back('x');
  return text;
}

// Valid identifiers stay below 2^29, so bit 31 is free: extended 0x180 becomes 0x80000180,
// standard 0x180 stays as it is.
std::uint32_t CANFrame::idKey() const { return extended ? (id | extendedFlag) : id; }

std::string CANFrame::line() const {
  std::string text;
  text.reserve(24 + 3 * data.size());
  appendDecimal(text, timeUS);
  text.push_back(' ');
  text += idText();
  text.push_back(' ');
  appendDecimal(text, static_cast<std::uint32_t>(data.size()));
  for (const std::uint8_t byte : data) {
    text.push_back(' ');
    text += NumberText::hex(byte, 2);
  }
  return text;
}

std::optional<CANFrame> CANFrame::parse(std::string_view line) {
  const std::vector<std::string_view> pieces = LogText::words(line);
  if (pieces.size() < 3) return std::nullopt;

  CANFrame frame;
  const auto time = parseDecimal32(pieces[0]);
  const auto count = parseDecimal32(pieces[2]);
  if (!time || !count || *count > maxDataBytes || pieces.size() != *count + 3) return std::nullopt;
  frame.timeUS = *time;

  std::string_view idPiece = pieces[1];
  frame.extended = idPiece.ends_with('x');
  if (frame.extended) idPiece.remove_suffix(1);
  const auto id = NumberText::parseHex32(idPiece);
  // The suffix decides the limit: "800" is refused because 0x800 needs more than 11 bits, while
  // "800x" passes.
  if (!id || *id >= (frame.extended ? extendedLimit : standardLimit)) return std::nullopt;
  frame.id = *id;

  frame.data.reserve(*count);
  for (std::size_t i = 3; i < pieces.size(); ++i) {
    // With exactly two digits the value is at most 0xFF, so the cast below loses nothing.
    const auto byte = pieces[i].size() == 2 ? NumberText::parseHex32(pieces[i]) : std::nullopt;
    if (!byte) return std::nullopt;
    frame.data.push_back(static_cast<std::uint8_t>(*byte));
  }
  return frame;
}

std::string spacedHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text.push_back(' ');
    text += NumberText::hex(byte, 2);
  }
  return text;
}

}  // namespace vantrel

std::size_t std::hash<vantrel::CANFrame>::operator()(const vantrel::CANFrame& frame) const noexcept {
  // FNV-1a over every field, so equal frames hash alike and frames differing anywhere rarely do.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  const auto mix = [&hash](std::uint64_t value) {
    hash ^= value;
    hash *= 0x100000001b3ull;
  };
  mix(frame.timeUS);
  mix(frame.id);
  mix(frame.extended ? 1 : 0);
  mix(frame.data.size());
  for (const std::uint8_t byte : frame.data) mix(byte);
  return static_cast<std::size_t>(hash);
}

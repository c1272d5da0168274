#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vantrel {

/// What one parse step of a decoder did.
enum class ParseStep {
  /// It consumed a frame, or bytes that are no frame: at least one byte.
  consumed,
  /// A frame has begun but is not whole: the step consumed nothing and runs again from the frame's
  /// first byte when more bytes come.
  needMoreBytes,
};

/// A read position in the bytes a decoder holds. A read past the end gives none and stays put, and
/// the step then answers `ParseStep::needMoreBytes`.
struct ByteCursor {
  /// The decoder's buffered bytes; they do not change while a cursor reads them.
  std::span<const std::uint8_t> bytes;
  /// Index of the next unread byte.
  std::size_t position = 0;

  /// Bytes left to read.
  std::size_t remaining() const { return bytes.size() - position; }

  /// The next byte, advancing past it.
  std::optional<std::uint8_t> next() {
    if (position >= bytes.size()) return std::nullopt;
    return bytes[position++];
  }

  /// The next `count` bytes, advancing past them.
  std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
    if (count > remaining()) return std::nullopt;
    const auto taken = bytes.subspan(position, count);
    position += count;
    return taken;
  }

  /// Reads a frame's start bytes: none when they are all there, else how the step ends. At the
  /// first byte that differs the step has consumed the bytes before it, or that byte when it is
  /// the first (it starts nothing): the byte that broke one start may begin the next frame.
  std::optional<ParseStep> readHeader(std::span<const std::uint8_t> header) {
    const std::size_t start = position;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (position >= bytes.size()) {
        position = start;
        return ParseStep::needMoreBytes;
      }
      if (bytes[position] != header[i]) {
        position += i == 0 ? 1 : 0;
        return ParseStep::consumed;
      }
      ++position;
    }
    return std::nullopt;
  }
};

}  // namespace vantrel

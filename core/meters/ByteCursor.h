#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

namespace vantrel {

/// Thrown by a parse step whose frame is not yet whole: the step consumes nothing and is tried again
/// from the frame's first byte when more bytes come.
struct NeedMoreBytes : std::exception {
  const char* what() const noexcept override { return "need more bytes"; }
};

/// A read position in the bytes a decoder holds. Reading past the end throws `NeedMoreBytes`.
struct ByteCursor {
  /// The decoder's buffered bytes; they do not change while a cursor reads them.
  std::span<const std::uint8_t> bytes;
  /// Index of the next unread byte.
  std::size_t position = 0;

  /// Bytes left to read.
  std::size_t remaining() const { return bytes.size() - position; }

  /// The next byte, advancing past it.
  std::uint8_t next() {
    if (position >= bytes.size()) throw NeedMoreBytes{};
    return bytes[position++];
  }

  /// Reads a frame's start bytes. At the first byte that differs it stops and gives false: past
  /// that byte when it is the first (it starts nothing), else before it, since the byte that broke
  /// one start may begin the next frame. Throws when the bytes run out first.
  bool readHeader(std::span<const std::uint8_t> header) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (next() != header[i]) {
        if (i > 0) --position;
        return false;
      }
    }
    return true;
  }

  /// The next `count` bytes, advancing past them; when fewer remain, throws and stays put.
  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > remaining()) throw NeedMoreBytes{};
    const auto taken = bytes.subspan(position, count);
    position += count;
    return taken;
  }
};

}  // namespace vantrel

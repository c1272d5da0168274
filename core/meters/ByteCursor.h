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

  /// The next `count` bytes, advancing past them; when fewer remain, throws and stays put.
  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > remaining()) throw NeedMoreBytes{};
    const auto taken = bytes.subspan(position, count);
    position += count;
    return taken;
  }
};

}  // namespace vantrel

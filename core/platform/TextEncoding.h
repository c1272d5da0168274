#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Decoding of bytes from files and devices into the program's UTF-8 text, and the one encoder
/// back to a Windows code page for files written for Windows tools.
namespace vantrel::TextEncoding {

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF).
bool isValidUTF8(std::string_view bytes);

/// The bytes read as Windows-1252, as UTF-8 text. The five bytes that code page leaves unassigned
/// (81, 8D, 8F, 90, 9D) become the control characters of the same number, so every byte sequence
/// decodes and nothing is lost.
std::string fromWindows1252(std::string_view bytes);

/// The UTF-8 `text` as Windows-1252 bytes, the exact inverse of `fromWindows1252`: none when the
/// text is not well-formed UTF-8 or holds a character the code page has no byte for. Nothing is
/// ever replaced, so what is written reads back as it was.
std::optional<std::string> toWindows1252(std::string_view text);

/// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string fromUTF8Lossy(std::string_view bytes);

/// The bytes themselves when they are UTF-8, else their Windows-1252 reading: the rule for every
/// text file a person may have typed. Bytes handed over with std::move are kept, not copied.
std::string fromUTF8OrWindows1252(std::string bytes);

}  // namespace vantrel::TextEncoding

#include "model/BoundedTitle.h"

#include <algorithm>

namespace vantrel {
namespace {

/// A byte that continues a UTF-8 character rather than beginning one.
bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

QString BoundedTitle::of(std::string_view utf8) {
  std::size_t end = 0;
  for (qsizetype kept = 0; end < utf8.size(); ++kept) {
    if (kept == characters) {
      const std::string_view prefix = utf8.substr(0, end);
      return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) + QChar(0x2026);
    }
    // A lead byte says how many bytes its character takes; any other byte is one character, so
    // stray continuation bytes cannot make one long character of the whole title.
    const auto lead = static_cast<unsigned char>(utf8[end]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t limit = std::min(utf8.size(), end + length);
    ++end;
    while (end < limit && continues(utf8[end])) ++end;
  }
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace vantrel

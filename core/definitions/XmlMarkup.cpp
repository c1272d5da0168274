#include "definitions/XmlMarkup.h"

namespace vantrel::XmlMarkup {
namespace {

/// A piece that ends at the end of `closing`, found from `from`; unfinished without it.
Piece endingAt(std::string_view data, std::size_t begin, std::size_t from, std::string_view closing) {
  const auto found = data.find(closing, from);
  if (found == std::string_view::npos) return {Kind::unfinished, begin, data.size()};
  return {Kind::other, begin, found + closing.size()};
}

/// Where the ">" that ends the tag begun at `from` stands, passing over quoted values and, when
/// `brackets` is set, a bracketed part; none when the data ends first.
std::optional<std::size_t> tagEnd(std::string_view data, std::size_t from, bool brackets) {
  char quote = 0;
  int depth = 0;
  for (std::size_t at = from; at < data.size(); ++at) {
    const char c = data[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (brackets && c == '[') {
      ++depth;
    } else if (brackets && c == ']' && depth > 0) {
      --depth;
    } else if (c == '>' && depth == 0) {
      return at;
    }
  }
  return std::nullopt;
}

Piece tag(std::string_view data, std::size_t begin, Kind kind, bool brackets = false) {
  const auto close = tagEnd(data, begin + 1, brackets);
  if (!close) return {Kind::unfinished, begin, data.size()};
  if (kind == Kind::start && *close > begin + 1 && data[*close - 1] == '/') kind = Kind::empty;
  return {kind, begin, *close + 1};
}

}  // namespace

std::optional<Piece> next(std::string_view data, std::size_t from) {
  const auto begin = data.find('<', from);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::string_view rest = data.substr(begin);
  if (rest.starts_with("<!--")) return endingAt(data, begin, begin + 4, "-->");
  if (rest.starts_with("<![CDATA[")) return endingAt(data, begin, begin + 9, "]]>");
  if (rest.starts_with("<?")) return endingAt(data, begin, begin + 2, "?>");
  if (rest.starts_with("<!")) return tag(data, begin, Kind::other, true);
  if (rest.starts_with("</")) return tag(data, begin, Kind::end);
  return tag(data, begin, Kind::start);
}

}  // namespace vantrel::XmlMarkup

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

/// A light walk over XML markup that tells its pieces apart without building anything: enough to
/// measure how deeply a document nests before it is parsed, and to find which elements a document
/// that went wrong had ended before the fault.
namespace vantrel::XmlMarkup {

/// What a piece of markup is.
enum class Kind {
  start,       ///< a start tag: "<a x='1'>"
  empty,       ///< an empty-element tag: "<a/>"
  end,         ///< an end tag: "</a>"
  other,       ///< a comment, a CDATA section, a processing instruction or a declaration
  unfinished,  ///< markup that the data ends inside: it runs to the end of the data
};

/// One piece of markup: from its "<" up to just past its ">".
struct Piece {
  Kind kind = Kind::other;
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The first piece of markup at or after `from`; none when no "<" follows. A ">" inside a quoted
/// attribute value does not end a tag, nor one inside the brackets of a document type declaration.
std::optional<Piece> next(std::string_view data, std::size_t from);

}  // namespace vantrel::XmlMarkup

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

/// Reads an XML document as a stream of events (start of element with its attributes, characters,
/// end of element) in document order, as an event-driven parser delivers them: when the document
/// breaks off or goes wrong, every event before the fault has been delivered and none after it,
/// so an element cut off by the fault gets its start but never its end. Made for imported files:
/// the markup read and its nesting are capped, nothing is recursive, and a document is parsed
/// once, broken or not.
namespace vantrel::XmlEvents {

/// One attribute: name and value (entities decoded).
using Attribute = std::pair<std::string_view, std::string_view>;

/// What a reader does with the events. The views are valid only during the call.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void startElement(std::string_view name, std::span<const Attribute> attributes) = 0;
  virtual void characters(std::string_view text) = 0;
  virtual void endElement(std::string_view name) = 0;
};

/// How much markup a document may hold; the rest is not read, as if the file ended there. They
/// bound the parser's memory, which grows with the count of elements and attributes.
struct Limits {
  std::size_t maxElements = 2'000'000;    ///< "<" characters: start and end tags, comments, ...
  std::size_t maxAttributes = 2'000'000;  ///< "=" characters
  /// Elements open at once. A logger definition list nests 7 deep; a document nested far deeper is
  /// made to hurt, and reading stops at the start tag of the first element beyond the limit.
  std::size_t maxDepth = 64;
};

/// How a reading ended.
struct Outcome {
  /// Where the reading stopped short of the whole document, and why; none when it read the whole
  /// document without a fault.
  struct Stop {
    std::size_t offset = 0;  ///< bytes from the start of the data
    std::string reason;      ///< "the file breaks off", "more than 2000000 elements", "more than 64 levels
                             ///< of nesting", the parser's words
  };
  std::optional<Stop> stop;
};

/// Delivers the events of `data` to `handler`. Never throws on bad data; an empty text is a
/// fault like any other.
Outcome read(std::string_view data, Handler& handler, const Limits& limits = {});

}  // namespace vantrel::XmlEvents

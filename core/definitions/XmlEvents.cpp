#include "definitions/XmlEvents.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "definitions/XmlMarkup.h"

namespace vantrel::XmlEvents {
namespace {

// Appended to the document before it is parsed. Where the document breaks off, the parser files
// the marker under the innermost element still open: its ancestors are exactly the elements whose
// end was never read. Behind a whole document it stands alone after the root.
constexpr std::string_view sentinelName = "vantrel-end-of-input";
constexpr std::string_view sentinel = "<vantrel-end-of-input/>";
constexpr std::string_view cdataOpening = "<![CDATA[";

constexpr unsigned parseOptions = pugi::parse_default;

using Open = std::unordered_set<const void*>;

bool isSentinel(pugi::xml_node node) {
  return node.type() == pugi::node_element && node.name() == sentinelName && !node.first_child();
}

// The last node in document order, or the document itself when it is empty.
pugi::xml_node lastNode(const pugi::xml_document& document) {
  pugi::xml_node node = document;
  while (node.last_child()) node = node.last_child();
  return node;
}

// The elements from `node` up to the document, `node` included.
Open elementsUpFrom(pugi::xml_node node) {
  Open open;
  for (; node && node.type() != pugi::node_document; node = node.parent()) {
    if (node.type() == pugi::node_element) open.insert(node.internal_object());
  }
  return open;
}

// Whether the document holds an element of its own at the top, beside the marker.
bool hasRoot(const pugi::xml_document& document) {
  for (const pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_element && !isSentinel(node)) return true;
  }
  return false;
}

// Delivers the events of the document in order, up to `stopAt` (not included) when it is given.
// The elements in `open` get no end.
void deliver(const pugi::xml_document& document, const Open& open, Handler& handler,
             pugi::xml_node stopAt = pugi::xml_node()) {
  std::vector<Attribute> attributes;
  auto leave = [&](pugi::xml_node node) {
    if (node.type() == pugi::node_element && !isSentinel(node) && !open.contains(node.internal_object())) {
      handler.endElement(node.name());
    }
  };
  pugi::xml_node node = document.first_child();
  while (node && node != stopAt) {
    const auto type = node.type();
    if (type == pugi::node_element && !isSentinel(node)) {
      attributes.clear();
      for (const pugi::xml_attribute attribute : node.attributes()) {
        attributes.emplace_back(attribute.name(), attribute.value());
      }
      handler.startElement(node.name(), attributes);
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
    } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      handler.characters(node.value());
    }
    leave(node);
    // On to the next node in document order, ending every element left on the way up.
    while (!node.next_sibling()) {
      node = node.parent();
      if (!node || node.type() == pugi::node_document) return;
      leave(node);
    }
    node = node.next_sibling();
  }
}

// Where the data must be cut so that the parser's memory stays within the limits, with the reason;
// none when it is within them.
std::optional<Outcome::Stop> overCounts(std::string_view data, const Limits& limits) {
  std::size_t elements = 0;
  std::size_t attributes = 0;
  for (std::size_t offset = 0; offset < data.size(); ++offset) {
    if (data[offset] == '<' && ++elements > limits.maxElements) {
      return Outcome::Stop{offset, "more than " + std::to_string(limits.maxElements) + " elements"};
    }
    if (data[offset] == '=' && ++attributes > limits.maxAttributes) {
      return Outcome::Stop{offset, "more than " + std::to_string(limits.maxAttributes) + " attributes"};
    }
  }
  return std::nullopt;
}

// Where the first element nested deeper than the limit starts, with the reason; none when the
// markup never nests that deep (the walk ends at the first piece the data ends inside).
std::optional<Outcome::Stop> overDepth(std::string_view data, const Limits& limits) {
  std::size_t depth = 0;
  std::size_t from = 0;
  while (const auto piece = XmlMarkup::next(data, from)) {
    if (piece->kind == XmlMarkup::Kind::unfinished) break;
    if (piece->kind == XmlMarkup::Kind::start && ++depth > limits.maxDepth) {
      return Outcome::Stop{piece->begin, "more than " + std::to_string(limits.maxDepth) + " levels of nesting"};
    }
    if (piece->kind == XmlMarkup::Kind::end && depth > 0) --depth;
    from = piece->end;
  }
  return std::nullopt;
}

std::optional<Outcome::Stop> overLimits(std::string_view data, const Limits& limits) {
  auto counts = overCounts(data, limits);
  auto depth = overDepth(data.substr(0, counts ? counts->offset : data.size()), limits);
  return depth ? depth : counts;
}

// The position of the last "<" before `end`, or none.
std::optional<std::size_t> lastMarkupBefore(std::string_view data, std::size_t end) {
  const auto found = data.substr(0, end).rfind('<');
  if (found == std::string_view::npos) return std::nullopt;
  return found;
}

// Where the markup of `node` begins in the data; none when the parser cannot say.
std::optional<std::size_t> markupOf(pugi::xml_node node) {
  const std::ptrdiff_t offset = node.offset_debug();
  if (offset < 0) return std::nullopt;
  const auto at = static_cast<std::size_t>(offset);
  switch (node.type()) {
    case pugi::node_element:  // the parser points at the name, behind "<"
      return at >= 1 ? std::optional(at - 1) : std::nullopt;
    case pugi::node_cdata:  // and at the text, behind the opening
      return at >= cdataOpening.size() ? std::optional(at - cdataOpening.size()) : std::nullopt;
    case pugi::node_pcdata:
      return at;
    default:
      return std::nullopt;
  }
}

// The elements a document that went wrong left open, and whether the last node's own markup was
// cut off by the fault (it is then not delivered). Told from the data between the last node and
// `limit`, where the fault's markup begins: there stand the node's own markup, then only end tags
// and markup the parser keeps no node for, and each end tag ends the innermost element still open.
struct Unended {
  Open open;
  bool lastCut = false;
};

std::optional<Unended> unendedAfter(std::string_view data, pugi::xml_node last, std::size_t limit) {
  const auto begin = markupOf(last);
  if (!begin) return std::nullopt;
  std::vector<const void*> around;  // the elements around the last node, itself included, innermost first
  for (pugi::xml_node node = last; node && node.type() != pugi::node_document; node = node.parent()) {
    if (node.type() == pugi::node_element) around.push_back(node.internal_object());
  }
  Unended unended;
  std::size_t ended = 0;
  std::size_t from = *begin;
  if (last.type() != pugi::node_pcdata) {
    const auto own = XmlMarkup::next(data, *begin);
    unended.lastCut =
        !own || own->begin != *begin || own->kind == XmlMarkup::Kind::unfinished || own->end > limit;
    if (unended.lastCut) {
      unended.open.insert(around.begin(), around.end());
      return unended;
    }
    if (own->kind == XmlMarkup::Kind::empty) ++ended;
    from = own->end;
  }
  while (const auto piece = XmlMarkup::next(data, from)) {
    if (piece->kind == XmlMarkup::Kind::unfinished || piece->end > limit) break;
    if (piece->kind == XmlMarkup::Kind::end) {
      ++ended;
    } else if (piece->kind != XmlMarkup::Kind::other) {
      break;
    }
    from = piece->end;
  }
  unended.open.insert(around.begin() + static_cast<std::ptrdiff_t>(std::min(ended, around.size())), around.end());
  return unended;
}

// Whether the marker, written in ASCII, reads in the document's encoding: not in UTF-16 or UTF-32,
// which a byte-order mark or a zero byte among the first four tells.
bool markerReadable(std::string_view data) {
  if (data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF")) return false;
  return data.substr(0, 4).find('\0') == std::string_view::npos;
}

// Where a document that went wrong before its end stops. A fault with no markup after it means
// the file was cut short rather than wrong, and stops at its end. The parser's offset counts the
// bytes it converted to UTF-8; for a file in another encoding it is no place in `data`, so the
// fault is placed at the end.
Outcome::Stop faultStop(std::string_view data, const pugi::xml_parse_result& result) {
  const auto offset = static_cast<std::size_t>(result.offset);
  if (result.encoding != pugi::encoding_utf8) return {data.size(), result.description()};
  if (offset >= data.size() || data.find('<', offset + 1) == std::string_view::npos) {
    return {data.size(), "the file breaks off"};
  }
  return {offset, result.description()};
}

// A document the marker cannot go behind: what was read before a fault counts, and every element
// on the way down to the last node read counts as cut off.
Outcome readUnmarked(std::string_view data, Handler& handler, Outcome outcome) {
  pugi::xml_document document;
  const auto result = document.load_buffer(data.data(), data.size(), parseOptions);
  if (result && !outcome.stop) {
    deliver(document, {}, handler);
    return outcome;
  }
  if (!outcome.stop) outcome.stop = Outcome::Stop{data.size(), result.description()};
  deliver(document, elementsUpFrom(lastNode(document)), handler);
  return outcome;
}

}  // namespace

Outcome read(std::string_view data, Handler& handler, const Limits& limits) {
  Outcome outcome;
  if (auto cut = overLimits(data, limits)) {
    data = data.substr(0, cut->offset);
    outcome.stop = std::move(cut);
  }
  if (!markerReadable(data)) return readUnmarked(data, handler, std::move(outcome));

  // The document is parsed once, in place, with the marker behind it.
  std::string text;
  text.reserve(data.size() + sentinel.size());
  text.append(data).append(sentinel);
  pugi::xml_document document;
  const auto result = document.load_buffer_inplace(text.data(), text.size(), parseOptions);
  if (result.encoding != pugi::encoding_utf8 && result.encoding != pugi::encoding_latin1) {
    return readUnmarked(data, handler, std::move(outcome));
  }

  const pugi::xml_node last = lastNode(document);
  if (isSentinel(last)) {
    // Everything before the marker was read: the elements around it are those never ended.
    const bool whole = result && last.parent() == document && hasRoot(document);
    if (!whole && !outcome.stop) outcome.stop = Outcome::Stop{data.size(), "the file breaks off"};
    deliver(document, elementsUpFrom(last.parent()), handler);
    return outcome;
  }

  if (!outcome.stop) outcome.stop = faultStop(data, result);
  // The markup the fault stands in counts for nothing, also where the file counts as cut short (the
  // parser may place the fault just past the markup's end).
  const std::size_t fault = std::min(data.size(), static_cast<std::size_t>(result.offset) + 1);
  const std::size_t limit = lastMarkupBefore(data, fault).value_or(0);
  const auto unended = result.encoding == pugi::encoding_utf8 ? unendedAfter(data, last, limit) : std::nullopt;
  if (!unended) {
    // The safe guess: every element on the way down to the last node read counts as cut off.
    deliver(document, elementsUpFrom(last), handler);
  } else {
    deliver(document, unended->open, handler, unended->lastCut ? last : pugi::xml_node());
  }
  return outcome;
}

}  // namespace vantrel::XmlEvents

#include "definitions/XmlEvents.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace vantrel::XmlEvents {
namespace {

// Appended to a document that broke off, so that the parser files it under the innermost element
// still open at the break: its ancestors are exactly the elements whose end was never read.
constexpr std::string_view sentinelName = "vantrel-end-of-input";
constexpr std::string_view sentinel = "<vantrel-end-of-input/>";

// A broken document is parsed again at most this many times, each cut at an earlier "<", before
// the reader settles for the safe guess.
constexpr int sentinelTries = 8;

constexpr unsigned parseOptions = pugi::parse_default;

using Open = std::unordered_set<const void*>;

bool isSentinel(pugi::xml_node node) {
  return node.type() == pugi::node_element && node.name() == sentinelName && !node.first_child();
}

pugi::xml_parse_result parse(pugi::xml_document& document, std::string_view data) {
  return document.load_buffer(data.data(), data.size(), parseOptions);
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

// The position of the last "<" before `end`, or none.
std::optional<std::size_t> lastMarkupBefore(std::string_view data, std::size_t end) {
  const auto found = data.substr(0, end).rfind('<');
  if (found == std::string_view::npos) return std::nullopt;
  return found;
}

// Parses `data` cut at `end` with the sentinel behind it; true when the sentinel came out as the
// last node, which then stands inside the innermost open element.
bool parseWithSentinel(pugi::xml_document& document, std::string_view data, std::size_t end) {
  std::string text(data.substr(0, end));
  text += sentinel;
  parse(document, text);
  const pugi::xml_node last = lastNode(document);
  return isSentinel(last);
}

void deliver(const pugi::xml_document& document, const Open& open, Handler& handler) {
  std::vector<Attribute> attributes;
  auto leave = [&](pugi::xml_node node) {
    if (node.type() == pugi::node_element && !isSentinel(node) && !open.contains(node.internal_object())) {
      handler.endElement(node.name());
    }
  };
  pugi::xml_node node = document.first_child();
  while (node) {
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
std::optional<Outcome::Stop> overLimits(std::string_view data, const Limits& limits) {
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

}  // namespace

Outcome read(std::string_view data, Handler& handler, const Limits& limits) {
  Outcome outcome;
  if (auto cut = overLimits(data, limits)) {
    data = data.substr(0, cut->offset);
    outcome.stop = std::move(cut);
  }

  pugi::xml_document document;
  const auto result = parse(document, data);
  if (result && !outcome.stop) {
    deliver(document, {}, handler);
    return outcome;
  }
  // The parser's offset counts the bytes it converted to UTF-8; for a file in another encoding it
  // is no place in `data`, so the fault is placed at the end and the markers start from there.
  const bool offsetInData = result.encoding == pugi::encoding_utf8;
  if (!outcome.stop && !offsetInData) outcome.stop = Outcome::Stop{data.size(), result.description()};
  if (!outcome.stop) {
    const auto offset = static_cast<std::size_t>(result.offset);
    // No markup after the fault: the file was cut short rather than wrong, and stops at its end.
    if (data.find('<', offset + 1) == std::string_view::npos) {
      outcome.stop = Outcome::Stop{data.size(), "the file breaks off"};
    } else {
      outcome.stop = Outcome::Stop{offset, result.description()};
    }
  }

  // Which elements were still open where the reading stopped: the tree alone cannot tell an
  // element that ended just before the break from one cut by it, so the parser is asked again
  // with a marker behind the break (first behind all the data, then behind the last "<" before
  // the fault, and earlier ones while the marker lands inside a comment or similar).
  pugi::xml_document marked;
  std::optional<std::size_t> end = data.size();
  const std::size_t faultEnd = result || !offsetInData
                                   ? data.size()
                                   : std::min(data.size(), static_cast<std::size_t>(result.offset) + 1);
  for (int attempt = 0; attempt < sentinelTries && end; ++attempt) {
    if (parseWithSentinel(marked, data, *end)) {
      deliver(marked, elementsUpFrom(lastNode(marked).parent()), handler);
      return outcome;
    }
    end = lastMarkupBefore(data, attempt == 0 ? faultEnd : *end);
  }
  // The safe guess: every element on the way down to the last node read counts as cut off.
  deliver(document, elementsUpFrom(lastNode(document)), handler);
  return outcome;
}

}  // namespace vantrel::XmlEvents

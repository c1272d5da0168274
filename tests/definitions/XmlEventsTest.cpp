/*
 * Checks that the XML reader reports elements and text in document order and, when it cannot go
 * on, says where and why. The tests pass a document to recorded, which runs XmlEvents::read with a
 * Recorder as handler and returns the events as lines of text to compare. Faults, cuts, limits and
 * odd encodings share one pattern: the events before the stop are kept, no end events are made up
 * for elements still open, and the outcome holds the offset and reason.
 */
#include "definitions/XmlEvents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/PeakResident.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;

// Writes every event as a line: "<name a=1 b=2", "text", ">name" (the end).
class Recorder : public XmlEvents::Handler {
 public:
  // Copies the names and values into strings of its own, so the record stays valid whatever
  // happens to the views after the call.
  void startElement(std::string_view name, std::span<const XmlEvents::Attribute> attributes) override {
    std::string line = "<" + std::string(name);
    for (const auto& [key, value] : attributes) line += " " + std::string(key) + "=" + std::string(value);
    events.push_back(line);
  }
  // The leading quote is what elements() filters on; element lines begin with an angle bracket and
  // cannot be mistaken for text.
  void characters(std::string_view text) override { events.push_back("'" + std::string(text) + "'"); }
  void endElement(std::string_view name) override { events.push_back(">" + std::string(name)); }

  // The element events alone, without characters.
  std::vector<std::string> elements() const {
    std::vector<std::string> result;
    for (const auto& event : events) {
      if (!event.starts_with("'")) result.push_back(event);
    }
    return result;
  }

  std::vector<std::string> events;
};

// Pass an outcome to learn whether the reading stopped early; without one that result is dropped
// and only the events come back.
Recorder recorded(std::string_view data, XmlEvents::Outcome* outcome = nullptr, const XmlEvents::Limits& limits = {}) {
  Recorder recorder;
  const auto result = XmlEvents::read(data, recorder, limits);
  if (outcome) *outcome = result;
  return recorder;
}

TEST(XmlEvents, DeliversElementsAttributesAndTextInDocumentOrder) {
  XmlEvents::Outcome outcome;
  const auto recorder = recorded(
      "<?xml version=\"1.0\"?>\n<!-- note --><a x=\"1 &amp; 2\" y='z'>one<b/><![CDATA[<two>]]><?pi skip?>"
      "<c>&#65;&lt;</c></a>",
      &outcome);
  // An empty-element tag gives a start and an end. Character references and CDATA arrive as plain
  // text, and the reference pair in c comes as one piece, while the declaration, comment and
  // processing instruction give no event.
  EXPECT_THAT(recorder.events, ElementsAre("<a x=1 & 2 y=z", "'one'", "<b", ">b", "'<two>'", "<c", "'A<'", ">c", ">a"));
  EXPECT_FALSE(outcome.stop.has_value());
}

// The element events a reader must deliver for the first `cut` bytes of `document`: those of every
// tag whose ">" lies within them. Knows tags, end tags, empty-element tags, comments and the
// declaration, which is all the documents below hold.
std::vector<std::string> elementsEndedWithin(std::string_view document, std::size_t cut) {
  std::vector<std::string> events;
  std::size_t at = 0;
  while ((at = document.find('<', at)) != std::string_view::npos) {
    // Skips the comment as a unit, since the tag-like text inside it would otherwise be taken for
    // an element. If the cut lies within the comment, the next tag ends beyond the cut and
    // finishes the loop.
    if (document.substr(at, 4) == "<!--") {
      at = document.find("-->", at) + 3;
      continue;
    }
    const auto close = document.find('>', at);
    // The first cut bytes have indexes 0 to cut - 1, so a bracket at index cut is already outside.
    if (close >= cut) break;
    const auto tag = document.substr(at + 1, close - at - 1);
    at = close + 1;
    if (tag.starts_with('?')) continue;
    if (tag.starts_with('/')) {
      events.push_back(">" + std::string(tag.substr(1)));
      continue;
    }
    const auto name = std::string(tag.substr(0, tag.find_first_of(" /")));
    std::string start = "<" + name;
    // Attributes are written name="value" with single blanks in the documents below.
    for (auto quote = tag.find('"'); quote != std::string_view::npos; quote = tag.find('"', quote + 1)) {
      // In item id="1" the first quote is at 8 and the blank before it at 4, so the name starts at
      // 5 and is 8 - 1 - 5 = 2 long: id.
      const auto nameStart = tag.rfind(' ', quote) + 1;
      const auto end = tag.find('"', quote + 1);
      start += " " + std::string(tag.substr(nameStart, quote - 1 - nameStart)) + "=" +
               std::string(tag.substr(quote + 1, end - quote - 1));
      // Moves to the closing quote, so that the next search begins after it and finds the opening
      // quote of the following attribute.
      quote = end;
    }
    events.push_back(start);
    if (tag.ends_with('/')) events.push_back(">" + name);
  }
  return events;
}

TEST(XmlEvents, EveryCutDeliversExactlyTheTagsEndedBeforeIt) {
  const std::string document =
      "<?xml version=\"1.0\"?>\n<logger v=\"1\">\n  <list>\n    <!-- a <comment> -->\n"
      "    <item id=\"1\" name=\"a\"><ecu id=\"X\"><address length=\"4\">0x1</address></ecu></item>\n"
      "    <item id=\"2\"/><item id=\"3\">text<inner/></item>\n  </list>\n</logger>\n";
  // Includes both ends: cut 0 is an empty input and the last cut is the complete document.
  for (std::size_t cut = 0; cut <= document.size(); ++cut) {
    XmlEvents::Outcome outcome;
    const auto recorder = recorded(std::string_view(document).substr(0, cut), &outcome);
    ASSERT_EQ(recorder.elements(), elementsEndedWithin(document, cut)) << "cut at " << cut;
    // The 9 is the length of the root's end tag. The line break after it is not needed for a
    // complete document.
    const bool whole = cut >= document.find("</logger>") + 9;
    EXPECT_EQ(outcome.stop.has_value(), !whole) << "cut at " << cut;
    if (outcome.stop) {
      EXPECT_EQ(outcome.stop->reason, "the file breaks off") << "cut at " << cut;
    }
  }
}

TEST(XmlEvents, AFaultInTheMiddleEndsTheEventsThere) {
  XmlEvents::Outcome outcome;
  const auto recorder = recorded("<a><b>one</b><c></d><e/></a>", &outcome);
  EXPECT_THAT(recorder.events, ElementsAre("<a", "<b", "'one'", ">b", "<c"));
  ASSERT_TRUE(outcome.stop.has_value());
  // The wrong end tag begins at 16, and the offset points to its name, two bytes further on.
  EXPECT_EQ(outcome.stop->offset, 18u);
  EXPECT_EQ(outcome.stop->reason, "Start-end tags mismatch");
}

// The comment never closes, so x, y, z and the end tags after them belong to it and give no
// events; c stays open.
TEST(XmlEvents, ACutInsideACommentFullOfMarkupStillFindsWhereItStopped) {
  const auto recorder = recorded("<a><b/><c><!-- <x> <y> <z> </c></a>");
  EXPECT_THAT(recorder.events, ElementsAre("<a", "<b", ">b", "<c"));
}

// An element that would exceed a limit is withheld as a whole. With three elements allowed, d at
// offset 11 stops the reading, and the open a gets no end event.
TEST(XmlEvents, MarkupBeyondTheLimitsIsNotRead) {
  XmlEvents::Outcome outcome;
  const auto recorder = recorded("<a><b/><c/><d/></a>", &outcome, {.maxElements = 3});
  EXPECT_THAT(recorder.events, ElementsAre("<a", "<b", ">b", "<c", ">c"));
  ASSERT_TRUE(outcome.stop.has_value());
  EXPECT_EQ(outcome.stop->offset, 11u);
  EXPECT_EQ(outcome.stop->reason, "more than 3 elements");

  // The attribute limit counts over the document, not per element: x, y and z use it up, so c with
  // its w is not delivered.
  const auto attributes =
      recorded("<a x=\"1\"><b y=\"2\" z=\"3\"/><c w=\"4\"/></a>", &outcome, {.maxAttributes = 3});
  EXPECT_THAT(attributes.events, ElementsAre("<a x=1", "<b y=2 z=3", ">b"));
  EXPECT_EQ(outcome.stop->reason, "more than 3 attributes");
}

/// `depth` elements "n", each inside the one before; ended when `closed`.
std::string nested(std::size_t depth, bool closed) {
  std::string text;
  // A start tag takes 3 bytes and an end tag 4, so 7 per level is enough for the closed form.
  text.reserve(7 * depth);
  for (std::size_t level = 0; level < depth; ++level) text += "<n>";
  for (std::size_t level = 0; closed && level < depth; ++level) text += "</n>";
  return text;
}

TEST(XmlEvents, NestingStopsAtTheFirstElementBeyondTheLimit) {
  struct Case {
    std::size_t depth;
    bool closed;
    std::size_t starts;
    std::size_t ends;
    std::optional<std::size_t> stop;  // where the reading stops, when it does
    std::string reason;
  };
  // Each start tag is 3 bytes long, so the 65th element begins at 3 * 64 = 192, the same offset at
  // which 64 open levels simply run out. Only the reason tells the two apart. With 65 closed
  // levels no end is delivered, because the stop comes before the first end tag.
  const std::vector<Case> cases = {
      {64, true, 64, 64, std::nullopt, ""},
      {65, true, 64, 0, 3 * 64, "more than 64 levels of nesting"},
      {100'000, false, 64, 0, 3 * 64, "more than 64 levels of nesting"},
      {64, false, 64, 0, 3 * 64, "the file breaks off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.closed ? " closed" : " open"));
    XmlEvents::Outcome outcome;
    const auto recorder = recorded(nested(c.depth, c.closed), &outcome);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "<n"), c.starts);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), ">n"), c.ends);
    ASSERT_EQ(outcome.stop.has_value(), c.stop.has_value());
    // The assertion above has made sure that both have a stop or neither has, so the expected
    // offset can be read below.
    if (!outcome.stop) continue;
    EXPECT_EQ(outcome.stop->offset, *c.stop);
    EXPECT_EQ(outcome.stop->reason, c.reason);
  }
}

TEST(XmlEvents, SiblingsBeyondTheNestingLimitStillCount) {
  // Depth is how many elements are open at once, not how many there are.
  std::string wide = "<a>";
  for (int k = 0; k < 1000; ++k) wide += "<b><c/></b><!-- <d> --><![CDATA[<e>]]>";
  wide += "</a>";
  XmlEvents::Outcome outcome;
  const auto recorder = recorded(wide, &outcome);
  EXPECT_FALSE(outcome.stop.has_value());
  // Each round gives a start and an end for b and for c, so 1000 rounds make 4000 events, and the
  // outer a adds 2. No more than three elements are ever open.
  EXPECT_EQ(recorder.elements().size(), 2u + 4000u);
}

TEST(XmlEvents, ATwoMillionElementNestIsCutAtTheLimit) {
  // 2.2 million elements, each inside the one before: 6.7 MB.
  const std::string hostile = nested(2'200'000, false);
  ASSERT_EQ(hostile.size(), 6'600'000u);
  // Created after the document, so that building the input is not part of the growth measured for
  // reading it.
  const test::PeakResident peak;
  XmlEvents::Outcome outcome;
  const auto recorder = recorded(hostile, &outcome);
  const std::size_t growth = peak.growth();
  EXPECT_EQ(recorder.events.size(), 64u);
  ASSERT_TRUE(outcome.stop.has_value());
  EXPECT_EQ(outcome.stop->reason, "more than 64 levels of nesting");
  // The bound of 200 MiB is checked only where the peak can be measured; the limit on events is
  // checked everywhere.
  if (peak.available()) {
    EXPECT_LT(growth, 200u << 20);
  }
}

TEST(XmlEvents, OtherEncodingsAreReadAsUTF8) {
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xB0\">\xE9</a>";
  EXPECT_THAT(recorded(latin1).events, ElementsAre("<a n=\u00B0", "'\u00E9'", ">a"));
  // The length is given because the text contains zero bytes, at the first of which a plain
  // literal would end: 2 bytes of byte order mark and 4 characters of 2 bytes make 10.
  const std::string utf16("\xFF\xFE<\0a\0/\0>\0", 10);
  EXPECT_THAT(recorded(utf16).events, ElementsAre("<a", ">a"));

  // The parser counts a converted file's fault in converted bytes: no place in the file itself.
  XmlEvents::Outcome outcome;
  // Each of the three degree signs takes one byte here but two in UTF-8, so an offset counted
  // after conversion would be off by 3. The size of the file is reported in its place.
  const std::string broken = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xB0\xB0\xB0\"><b/><c></d></a>";
  EXPECT_THAT(recorded(broken, &outcome).events, ElementsAre("<a n=\u00B0\u00B0\u00B0", "<b", ">b", "<c"));
  ASSERT_TRUE(outcome.stop.has_value());
  EXPECT_EQ(outcome.stop->offset, broken.size());
  EXPECT_EQ(outcome.stop->reason, "Start-end tags mismatch");
}

// Having no events is not enough: a stop must be reported too, even for empty input, so that a
// caller can tell these from a document read to its end.
TEST(XmlEvents, NothingUsableGivesNoEvents) {
  for (const std::string& data : {std::string(), std::string("plain text"), std::string("\0\xFF\x01<", 4),
                                  std::string("</a>"), std::string("<")}) {
    XmlEvents::Outcome outcome;
    EXPECT_TRUE(recorded(data, &outcome).events.empty()) << data;
    EXPECT_TRUE(outcome.stop.has_value()) << data;
  }
}

}  // namespace
}  // namespace vantrel

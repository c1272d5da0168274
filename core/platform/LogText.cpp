/*
 * Cuts text into lines, fields and words, and trims, compares and converts it, working on bytes
 * and recognising the UTF-8 forms of line breaks and blanks itself. The line functions all rest on
 * one break test, so they agree on where a line ends. Results given as string views point into the
 * caller's text and hold only while that text lives unchanged. File readers decode the bytes first
 * and return strings of their own.
 */
#include "platform/LogText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/FileBytes.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"

namespace vantrel {
namespace {

// A first line longer than this comes back cut at the limit.
constexpr std::size_t firstLineByteLimit = 16384;

// Gives 0 past the end, which matches no break or blank byte, so the tests for longer sequences
// can look ahead without checking the size.
unsigned char byteAt(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

/// The byte length of the line break that starts at `i`, or 0 when none does.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
  switch (byteAt(text, i)) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
      return 1;
    case 0x0D:
      // CR LF must be taken as a pair, or it would yield an extra empty line.
      return byteAt(text, i + 1) == 0x0A ? 2 : 1;
    case 0xC2:
      return byteAt(text, i + 1) == 0x85 ? 2 : 0;  // NEL
    case 0xE2:
      // U+2028 and U+2029, encoded as E2 80 A8 and E2 80 A9.
      return byteAt(text, i + 1) == 0x80 && (byteAt(text, i + 2) == 0xA8 || byteAt(text, i + 2) == 0xA9) ? 3 : 0;
    default:
      return 0;
  }
}

/// The byte length of the blank that starts at `i`, or 0 when none does.
std::size_t blankLength(std::string_view text, std::size_t i) {
  const unsigned char first = byteAt(text, i);
  const unsigned char second = byteAt(text, i + 1);
  const unsigned char third = byteAt(text, i + 2);
  if (first == ' ' || first == '\t') return 1;
  if (first == 0xC2 && second == 0xA0) return 2;                                         // U+00A0
  if (first == 0xE1 && second == 0x9A && third == 0x80) return 3;                        // U+1680
  // U+2000 to U+200A, and U+202F.
  if (first == 0xE2 && second == 0x80 && ((third >= 0x80 && third <= 0x8A) || third == 0xAF)) return 3;
  if (first == 0xE2 && second == 0x81 && third == 0x9F) return 3;                        // U+205F
  if (first == 0xE3 && second == 0x80 && third == 0x80) return 3;                        // U+3000
  return 0;
}

/// Whether a blank ends just before `end`, and its length.
std::size_t blankLengthBefore(std::string_view text, std::size_t end) {
  // Steps back one to three bytes and accepts a start only if the blank found there reaches
  // exactly to `end`. For "a" followed by C2 A0, length 1 sees A0 alone and fails, then length 2
  // finds the no-break space.
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    if (blankLength(text, end - length) == length) return length;
  }
  return 0;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(char a, char b) { return asciiLower(a) == asciiLower(b); }

}  // namespace

std::string_view nextLine(std::string_view& text) {
  // Only these bytes can begin a break, so the others are passed over without a closer look.
  static constexpr auto mayBeginBreak = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {0x0A, 0x0B, 0x0C, 0x0D, 0xC2, 0xE2}) table[c] = true;
    return table;
  }();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!mayBeginBreak[static_cast<unsigned char>(text[i])]) continue;
    const std::size_t length = lineBreakLength(text, i);
    // C2 and E2 also begin ordinary characters, such as the degree sign (C2 B0), which stay in the
    // line.
    if (length == 0) continue;
    const std::string_view line = text.substr(0, i);
    text.remove_prefix(i + length);
    return line;
  }
  // Without a further break the rest is the line. Emptying `text` is what ends the callers' loops.
  const std::string_view line = text;
  text = {};
  return line;
}

// A line of blanks alone counts as non-empty, since nothing is trimmed.
std::optional<std::string_view> nextNonEmptyLine(std::string_view& text) {
  while (!text.empty()) {
    const std::string_view line = nextLine(text);
    if (!line.empty()) return line;
  }
  return std::nullopt;
}

std::size_t endOfLastLineBreak(std::string_view text) {
  for (std::size_t end = text.size(); end > 0; --end) {
    // A break ends in one of these bytes; its first byte is at most two places before.
    const std::size_t last = end - 1;
    // These bytes can also end other characters (C3 A8 is "è"), so a match is only a candidate
    // until the loop below finds a break that ends here.
    if (std::string_view("\n\v\f\r\x85\xA8\xA9").find(text[last]) == std::string_view::npos) continue;
    for (std::size_t first = last >= 2 ? last - 2 : 0; first <= last; ++first) {
      // Where no break starts the length is 0, and `first` is below `end`, so the sum cannot match
      // by accident. In "a\r\n" the CR at 1 with length 2 gives 3, the end.
      if (first + lineBreakLength(text, first) == end) return end;
    }
  }
  return 0;
}

std::vector<std::string_view> splitLines(std::string_view text, bool keepEmpty) {
  std::vector<std::string_view> lines;
  if (text.empty()) {
    if (keepEmpty) lines.emplace_back();
    return lines;
  }
  // Has to be found before the loop, which uses `text` up. For "a\n" the loop yields only "a", and
  // this flag adds the empty line after the break.
  const bool endsWithBreak = endOfLastLineBreak(text) == text.size();
  while (!text.empty()) {
    const std::string_view line = nextLine(text);
    if (keepEmpty || !line.empty()) lines.push_back(line);
  }
  if (keepEmpty && endsWithBreak) lines.emplace_back();
  return lines;
}

std::optional<std::string> firstLine(const std::filesystem::path& path) {
  const auto head = readFileBytes(path, firstLineByteLimit);
  if (!head) return std::nullopt;
  const std::string text = TextEncoding::fromUTF8OrWindows1252(*head);
  const auto lines = splitLines(text);
  if (lines.empty()) return std::nullopt;
  // Copied, because the slices point into the local `text`.
  return std::string(lines.front());
}

std::string fixedText(int decimals, double value) { return NumberText::fixed(value, decimals); }

namespace LogText {

std::vector<std::string> splitCSV(std::string_view line) {
  std::vector<std::string> fields;
  bool insideQuotes = false;
  std::size_t start = 0;
  // Runs one step past the last character, where no comma is needed to close the final field.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size()) {
      if (line[i] == '"') insideQuotes = !insideQuotes;
      if (line[i] != ',' || insideQuotes) continue;
    }
    fields.emplace_back(trimmedBlanks(line.substr(start, i - start)));
    start = i + 1;
  }
  return fields;
}

std::vector<std::string_view> splitAtCommas(std::string_view line) {
  std::vector<std::string_view> fields;
  splitAtCommas(line, fields);
  return fields;
}

// The slices point into `line`, so they must be used before its buffer is reused for another line.
void splitAtCommas(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', start)) {
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  fields.push_back(line.substr(start));
}

std::optional<std::string> readText(const std::filesystem::path& path) {
  auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return TextEncoding::fromUTF8OrWindows1252(std::move(*bytes));
}

std::string number(int decimals, bool grouped, double value) {
  if (!std::isfinite(value)) return "-";
  return grouped ? NumberText::groupedWhole(value) : fixedText(decimals, value);
}

// An alias need only begin the header, so "rpm" finds "RPM (1/min)"; an empty alias matches the
// first header.
std::optional<std::size_t> firstPresent(const std::vector<std::string>& headers,
                                        const std::vector<std::string>& aliases) {
  for (const std::string& alias : aliases) {
    for (std::size_t i = 0; i < headers.size(); ++i) {
      if (startsWithIgnoringCase(trimmedBlanks(headers[i]), alias)) return i;
    }
  }
  return std::nullopt;
}

std::string asciiLowercased(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
  return lowered;
}

std::string asciiUppercased(std::string_view text) {
  std::string uppered(text);
  std::transform(uppered.begin(), uppered.end(), uppered.begin(), asciiUpper);
  return uppered;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: this form of std::equal reads as many bytes of `b` as `a`
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameIgnoringCase);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> words(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> found;
  std::size_t start = text.find_first_not_of(separators);
  while (start != std::string_view::npos) {
    // The last word has no separator after it; std::min turns npos into the text's size, and the
    // next search from there finds nothing and ends the loop.
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    found.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(separators, end);
  }
  return found;
}

std::string_view trimmedBlanks(std::string_view text) {
  std::size_t start = 0;
  while (const std::size_t length = blankLength(text, start)) start += length;
  std::size_t end = text.size();
  // In a text of blanks alone `start` has already reached the end, so this loop is skipped and the
  // result is empty.
  while (end > start) {
    const std::size_t length = blankLengthBefore(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(start, end - start);
}

std::string_view trimmedWhiteSpace(std::string_view text) {
  constexpr std::string_view whiteSpace = " \t\n\v\f\r";
  const std::size_t start = text.find_first_not_of(whiteSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(whiteSpace) - start + 1);
}

std::string withBreaksAsBlanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = lineBreakLength(text, i)) {
      result.push_back(' ');
      // Skips the whole break, so CR LF or a three-byte separator becomes a single blank.
      i += length;
    } else {
      result.push_back(text[i++]);
    }
  }
  return result;
}

}  // namespace LogText
}  // namespace vantrel

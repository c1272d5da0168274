// The text helpers every file reader shares: line and CSV splitting, text encodings, numbers.

#include <cmath>
#include <cstdio>

#include "FuzzTarget.h"
#include "danger/DangerRule.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"

namespace vantrel::fuzz {
namespace {

bool within(std::string_view part, std::string_view whole) {
  // An empty part passes wherever it points, since an empty view need not lie in the text.
  // Otherwise both ends must be inside, and the end may touch the whole's end: three bytes at
  // offset 2 of a five-byte text pass.
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// ---- Lines, CSV fields and encodings ----------------------------------------------------------

void textHelpers(Input input) {
  const std::string_view raw = text(input);
  // The text is kept in a named string because the slices checked below point into it.
  const std::string utf8 = TextEncoding::fromUTF8OrWindows1252(std::string(raw));
  check(TextEncoding::isValidUTF8(utf8), "decoded text is UTF-8");
  check(TextEncoding::isValidUTF8(TextEncoding::fromUTF8Lossy(raw)), "lossy decoding gives UTF-8");
  check(TextEncoding::isValidUTF8(TextEncoding::fromWindows1252(raw)), "Windows-1252 decoding gives UTF-8");
  if (TextEncoding::isValidUTF8(raw)) check(TextEncoding::fromUTF8Lossy(raw) == raw, "UTF-8 kept as it is");

  for (const bool keepEmpty : {false, true}) {
    for (const std::string_view line : splitLines(utf8, keepEmpty)) {
      check(within(line, utf8), "lines are slices of the text");
      check(keepEmpty || !line.empty(), "no empty lines unless kept");
      // The search goes byte by byte for the single-byte breaks; U+0085 and U+2028, which the
      // seeds contain, take several bytes in UTF-8 and are not looked for here.
      check(line.find_first_of("\n\r\v\f") == std::string_view::npos, "no break inside a line");
    }
  }
  for (const std::string_view line : splitLines(utf8)) {
    const auto fields = LogText::splitCSV(line);
    // A line of n characters has at most n commas and so n + 1 fields: ",,," may give four.
    check(!fields.empty() && fields.size() <= line.size() + 1, "one field more than commas at most");
  }
  // An empty text gives no line at all, hence at most one and not exactly one.
  check(splitLines(LogText::withBreaksAsBlanks(utf8)).size() <= 1, "breaks made blanks leave one line");
  for (const std::string_view word : LogText::words(utf8, " \t")) check(!word.empty() && within(word, utf8), "words");
  check(within(LogText::trimmedBlanks(utf8), utf8), "trimmed is a slice");
}

std::vector<Bytes> textSeeds() {
  // The third seed mixes several kinds of line break, and the bytes 81, 8D, 8F, 90 and 9D in the
  // last have no character assigned in Windows-1252.
  return {bytes(DangerRule::defaultText()),
          bytes("Time (sec),RPM,\"Boost, psi\",AFR\r\n0.000,3000,\"1,5\",14.7\r\n"),
          bytes("caf\xC3\xA9\xE2\x80\xA8line\xC2\x85next\vv\ff\r\r\n"),
          bytes("caf\xE9 \x80 \x81\x8D\x8F\x90\x9D na\xEFve\n")};
}

const Registration textRegistration{{"text", "platform", textHelpers, textSeeds}};

// ---- Numbers -----------------------------------------------------------------------------------

void numbers(Input input) {
  const std::string_view raw = text(input);
  if (const auto value = NumberText::parseDouble(raw); value && std::isfinite(*value)) {
    // Seventeen significant digits tell any two doubles apart; with fewer, neighbours could print
    // alike. NaN is left out above because it does not equal even itself.
    check(NumberText::parseDouble(NumberText::general(*value, 17)) == *value, "a number reads back from its digits");
  }
  if (const auto value = NumberText::parseDecimal(raw); value && std::isfinite(*value)) {
    check(NumberText::parseDecimal(NumberText::general(*value, 17)) == *value, "a decimal reads back from its digits");
    // A finite value can be near 1.8e308, which takes over 300 digits written out; the two calls
    // are run for such sizes and their texts dropped.
    NumberText::fixed(*value, 3);
    NumberText::groupedWhole(*value);
  }
  for (const int places : {0, 3}) {
    if (const auto rounded = NumberText::roundedDecimal(raw, places)) {
      check(NumberText::parseDecimal(*rounded).has_value(), "a rounded decimal is a decimal");
      // A small negative such as -0.2 rounds to zero at 0 places and has to lose its sign.
      check(rounded->find_first_of("eE,") == std::string::npos && *rounded != "-0", "written plainly");
    }
  }
  if (const auto value = NumberText::parseInt64(raw)) {
    // The number is compared, not its text, as to_string drops a leading plus like the one in the
    // seeds.
    check(NumberText::parseInt64(std::to_string(*value)) == value, "a whole number reads back");
  }
  if (const auto value = NumberText::parseHex32(raw)) {
    // A 32-bit value takes at most eight digits and the terminator, so sixteen characters are
    // enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(*value));
    check(NumberText::parseHex32(digits) == value, "a hexadecimal number reads back");
  }
}

std::vector<Bytes> numberSeeds() {
  // "1.0045" lies halfway between two results at three places, and "1e-400" is smaller than any
  // double above zero.
  return {bytes("3.9"), bytes("-.5"), bytes("1e3"), bytes("0x1.8p3"), bytes("-Infinity"), bytes("1.0045"),
          bytes("+9223372036854775807"), bytes("FFfe0A"), bytes("1e-400"), bytes("3,900")};
}

const Registration numberRegistration{{"numbers", "platform", numbers, numberSeeds}};

}  // namespace
}  // namespace vantrel::fuzz

/*
 * Pins down text helpers that split lines, fields and words, decode file bytes, trim, look up
 * headers and format numbers. Most tests compare small inputs with exact results, and non-ASCII
 * breaks and blanks are spelled out as UTF-8 bytes. Several helpers come in pairs that differ in
 * one rule, such as splitCSV and splitAtCommas or trimmedBlanks and trimmedWhiteSpace, so a change
 * to one should be held against the cases of the other.
 */
#include "platform/LogText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/CommaDecimalLocale.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using Lines = std::vector<std::string_view>;

struct SplitCase {
  std::string text;
  bool keepEmpty;
  Lines lines;
};

TEST(SplitLines, BreaksAndEmptyLines) {
  // "\r\n" is one break but "\n\r" is two, hence the two empty lines after "a". E2 80 A8, E2 80 A9
  // and C2 85 are the Unicode line, paragraph and next-line breaks. Literals are split after an
  // escape because a hex escape swallows any hex digits that follow, such as "b" or "c".
  const std::vector<SplitCase> cases = {
      {"a\r\nb", false, {"a", "b"}},
      {"a\r\nb", true, {"a", "b"}},
      {"a\r\n\r\nb", false, {"a", "b"}},
      {"a\xE2\x80\xA8" "b", false, {"a", "b"}},
      {"a\xE2\x80\xA9" "b\xC2\x85" "c", false, {"a", "b", "c"}},
      {"a\vb\fc\rd", false, {"a", "b", "c", "d"}},
      {"\n\n", false, {}},
      {"\n\n", true, {"", "", ""}},
      {"", false, {}},
      {"", true, {""}},
      {"a\n", true, {"a", ""}},
      {"a\n\r", true, {"a", "", ""}},
      {" a \n", false, {" a "}},
      {"\xC2\xA0x", false, {"\xC2\xA0x"}},  // a no-break space is no break
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitLines(c.text, c.keepEmpty), c.lines) << "text: " << c.text << " keepEmpty: " << c.keepEmpty;
  }
}

TEST(SplitLines, OneLineAtATime) {
  std::string_view text = "a\r\n\nb\xE2\x80\xA8" "c";
  EXPECT_EQ(nextLine(text), "a");
  // The call moves the view past the line and its whole break, so "\r\n" is gone and the next "\n"
  // makes an empty line.
  EXPECT_EQ(text, "\nb\xE2\x80\xA8" "c");
  EXPECT_EQ(nextLine(text), "");
  EXPECT_EQ(nextLine(text), "b");
  EXPECT_EQ(nextLine(text), "c");
  EXPECT_TRUE(text.empty());
  // At the end of the text the result looks like an empty line, so a loop has to test text.empty()
  // to stop.
  EXPECT_EQ(nextLine(text), "");

  std::string_view gappy = "\r\n\na\n\n\r\nb\n\n";
  EXPECT_EQ(nextNonEmptyLine(gappy), "a");
  EXPECT_EQ(nextNonEmptyLine(gappy), "b");
  // Here the end has its own value, nullopt, and the trailing breaks are used up on the way.
  EXPECT_EQ(nextNonEmptyLine(gappy), std::nullopt);
  EXPECT_TRUE(gappy.empty());
}

TEST(SplitLines, WhereTheLastBreakEnds) {
  // The result is the byte offset just past the last break, or 0 without one: in "a\nb" followed
  // by C2 85 the break fills bytes 3 and 4, giving 5.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},
      {"abc", 0},
      {"a\nb", 2},
      {"a\n", 2},
      {"a\r\n", 3},
      {"a\r", 2},
      {"a\nb\xC2\x85", 5},
      {"a\xE2\x80\xA9", 4},
      {"a\xE2\x80\xA9x", 4},
      {"\x85\xA8\xA9", 0},       // bytes that end a break only behind its first bytes
      {"\xC3\xA9\xC2\xA8", 0},  // e acute and a diaeresis
      {"x\f\vy", 3},
  };
  for (const auto& [text, end] : cases) EXPECT_EQ(endOfLastLineBreak(text), end) << text;
}

TEST(SplitCSV, QuotesBlanksAndEmptyFields) {
  using Fields = std::vector<std::string>;
  // Quotes stay in the field and only switch whether a comma splits. In the doubled case the two
  // quotes before "a" cancel out, so the comma after it splits.
  const std::vector<std::pair<std::string, Fields>> cases = {
      {"\"a,b\",c", {"\"a,b\"", "c"}},
      {"\"x, y\",z", {"\"x, y\"", "z"}},
      {" a ,\tb\t, c", {"a", "b", "c"}},
      {",", {"", ""}},
      {"", {""}},
      {"a,", {"a", ""}},
      {"\"\"a,b\"\",c", {"\"\"a", "b\"\"", "c"}},  // a doubled quote flips twice
      {"\xE2\x80\x83x\xC2\xA0", {"x"}},            // Unicode blanks are trimmed too
  };
  for (const auto& [line, fields] : cases) EXPECT_EQ(LogText::splitCSV(line), fields) << line;
}

TEST(SplitAtCommas, EveryCommaSplitsAndNothingIsTrimmed) {
  // Quotes mean nothing here: the quoted "a,b" that splitCSV keeps whole falls into two pieces.
  const std::vector<std::pair<std::string, Lines>> cases = {
      {"a,b", {"a", "b"}},
      {"\"a,b\",c", {"\"a", "b\"", "c"}},
      {" a , b ", {" a ", " b "}},
      {",", {"", ""}},
      {"a,,", {"a", "", ""}},
      {"", {""}},
  };
  for (const auto& [line, fields] : cases) EXPECT_EQ(LogText::splitAtCommas(line), fields) << line;
}

TEST(SplitAtCommas, IntoAListThatIsReused) {
  // Starts with more entries than the result has, so leftovers would show.
  std::vector<std::string_view> fields = {"left", "over", "from", "before"};
  LogText::splitAtCommas("a,,b", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "", "b"}));
}

TEST(ReadText, DecodesUTF8ElseWindows1252) {
  test::TempFolder folder;
  EXPECT_EQ(LogText::readText(folder.write("utf8.txt", "A\xC3\xA9" "B")), "A\xC3\xA9" "B");
  // E9 followed by "B" is not valid UTF-8, so the bytes are read as Windows-1252, where E9 is e
  // acute and 80 the euro sign.
  EXPECT_EQ(LogText::readText(folder.write("cp1252.txt", "A\xE9" "B")), "A\xC3\xA9" "B");
  EXPECT_EQ(LogText::readText(folder.write("euro.txt", "\x80 5")), "\xE2\x82\xAC 5");
  // An empty file is a success with empty text; a missing file or a folder gives nullopt.
  EXPECT_EQ(LogText::readText(folder.write("empty.txt", "")), "");
  EXPECT_EQ(LogText::readText(folder / "missing.txt"), std::nullopt);
  EXPECT_EQ(LogText::readText(folder.path()), std::nullopt);
}

TEST(FirstLine, SkipsBlankLinesAndReadsOnlyTheHead) {
  test::TempFolder folder;
  EXPECT_EQ(firstLine(folder.write("blank-first.csv", "\n\r\n  head,er\nrow\n")), "  head,er");
  EXPECT_EQ(firstLine(folder.write("only-breaks.csv", "\n\n\n")), std::nullopt);
  EXPECT_EQ(firstLine(folder / "missing.csv"), std::nullopt);

  const std::string longLine(20000, 'x');
  // The head is 16384 bytes, and a longer line is cut there without an error.
  EXPECT_EQ(firstLine(folder.write("long.csv", longLine + "\nnext\n")), std::string(16384, 'x'));

  // The head's last bytes begin a two-byte character: the whole head reads as Windows-1252.
  const std::string cut = std::string(16383, 'a') + "\xC3\xA9";
  const auto line = firstLine(folder.write("cut.csv", cut));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->size(), 16383u + 2u);  // 'Ã' is two bytes in UTF-8
  EXPECT_EQ(line->substr(16383), "\xC3\x83");
}

TEST(NumberTexts, FixedAndSummaryFigures) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    int decimals;
    bool grouped;
    double value;
    std::string text;
  };
  // Infinities and NaN become "-". Grouping ignores the decimals and takes halves away from zero,
  // so -2.5 gives "-3"; without it an exact half goes to the even digit, so 17.25 gives "17.2".
  const std::vector<Case> cases = {
      {0, false, infinity, "-"},        {0, true, -infinity, "-"},
      {2, false, std::nan(""), "-"},    {0, true, 1234.5, "1,235"},
      {2, false, 14.666, "14.67"},      {1, false, 17.25, "17.2"},
      {3, true, -2.5, "-3"},            {0, true, 1234567.0, "1,234,567"},
      {0, true, 999.4, "999"},          {2, false, -0.001, "-0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogText::number(c.decimals, c.grouped, c.value), c.text) << c.value;
  }
  EXPECT_EQ(fixedText(3, 1), "1.000");
  EXPECT_EQ(fixedText(2, 2.675), "2.67");  // the binary value lies below the half, as printf says
}

TEST(NumberTexts, SameInACommaDecimalLocale) {
  // C formatting functions such as printf follow the locale and would write "1,500" here.
  test::checkUnderCommaDecimalLocale([] {
    EXPECT_EQ(fixedText(3, 1.5), "1.500");
    EXPECT_EQ(LogText::number(2, false, 14.666), "14.67");
    EXPECT_EQ(LogText::number(0, true, 1234567.4), "1,234,567");
  });
}

TEST(FirstPresent, EarlierAliasBeatsEarlierHeader) {
  const std::vector<std::string> headers = {"Time", " Boost (psi)", "BOOST (COBB psi)"};
  // Aliases are tried in order, each against all headers, so the first alias finds header 2 before
  // the second can match header 1. Case is ignored and part of a header is enough.
  EXPECT_EQ(LogText::firstPresent(headers, {"Boost (COBB", "Boost (psi"}), 2u);
  EXPECT_EQ(LogText::firstPresent(headers, {"boost (psi"}), 1u);
  EXPECT_EQ(LogText::firstPresent(headers, {"rpm"}), std::nullopt);
  EXPECT_EQ(LogText::firstPresent({}, {"rpm"}), std::nullopt);
}

TEST(Words, NonEmptyPiecesBetweenSeparators) {
  EXPECT_EQ(LogText::words("arr 16  12480 5 "), (Lines{"arr", "16", "12480", "5"}));
  EXPECT_EQ(LogText::words("  "), Lines{});
  // Each character of the second argument separates by itself; with a space alone, the tab below
  // stays inside the word.
  EXPECT_EQ(LogText::words("rpm\t> 7200", " \t"), (Lines{"rpm", ">", "7200"}));
  EXPECT_EQ(LogText::words("rpm\t>", " "), Lines{"rpm\t>"});
}

TEST(TrimmedBlanks, UnicodeHorizontalSpaceOnly) {
  EXPECT_EQ(LogText::trimmedBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(LogText::trimmedBlanks("\xE3\x80\x80" "a" "\xE2\x80\xAF"), "a");
  EXPECT_EQ(LogText::trimmedBlanks("\na\n"), "\na\n");
  // The dagger shares its first two bytes with blanks such as E2 80 AF, so whole characters have
  // to be compared.
  EXPECT_EQ(LogText::trimmedBlanks("\xE2\x80\xA0"), "\xE2\x80\xA0");  // a dagger is no blank
  EXPECT_EQ(LogText::trimmedBlanks("   "), "");
}

TEST(TrimmedWhiteSpace, AsciiSpaceAndBreaks) {
  EXPECT_EQ(LogText::trimmedWhiteSpace(" \t\r\n a b \v\f"), "a b");
  EXPECT_EQ(LogText::trimmedWhiteSpace("ab"), "ab");
  EXPECT_EQ(LogText::trimmedWhiteSpace(" \n "), "");
  EXPECT_EQ(LogText::trimmedWhiteSpace(""), "");
  // The ideographic space that trimmedBlanks removes stays here.
  EXPECT_EQ(LogText::trimmedWhiteSpace("\xE3\x80\x80" "a"), "\xE3\x80\x80" "a");
}

TEST(WithBreaksAsBlanks, EveryBreakBecomesOneBlank) {
  EXPECT_EQ(LogText::withBreaksAsBlanks("a\r\nb\nc\xE2\x80\xA8" "d\xC2\x85" "e"), "a b c d e");
  EXPECT_EQ(LogText::withBreaksAsBlanks("plain"), "plain");
}

}  // namespace
}  // namespace vantrel

/*
 * Checks how the text of the extra dashboard pages is read into pages, groups and gauges, written
 * back, and kept in pages.txt. The text tests call static functions on strings, while the disk
 * tests work through an object bound to a temporary folder. Results are compared as the flat text
 * that describe gives, which leaves out the ids because they differ from one parse to the next.
 * The disk tests that save load first, and after a load that failed the save must leave what is on
 * the disk alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/PagesFile.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

// The exact text expected ahead of the pages, so a change to the writer's wording must be made
// here too. Each line starts with #, which lets the parser skip it on the way back.
const std::string header =
    "# Vantrel Log - extra dashboard pages. MAIN is built in and is not here.\n"
    "# page <name> / group <name> / gauge <key> [number|bar|round] [small|big] [auto|cyan|pink|white|green|amber|red]\n"
    "# Edited from the screen (tap a gauge, + GAUGE, the ... menus) or by hand; read when the app starts.\n";

// The pages as "page: group[gauge words, ...]; ..." lines, so a whole result reads at a glance.
std::string describe(const std::vector<PageSpec>& pages) {
  std::string text;
  for (const PageSpec& page : pages) {
    text += page.name + ":";
    for (const GroupSpec& group : page.groups) {
      text += " " + group.name + "[";
      for (const GaugeSpec& gauge : group.gauges) {
        text += gauge.key + " " + gauge.style + " " + gauge.size + " " + gauge.color + ",";
      }
      text += "]";
    }
    text += "\n";
  }
  return text;
}

// The first gauge comes before any page or group, so both are made for it under default names.
// Keywords and the style, size and color words match in any case, and names lose their outer
// blanks. The unknown style "dial" falls back to number while the "small" after it still counts,
// and the surplus word "extra" is dropped.
TEST(PagesFileParse, WorkedLines) {
  const std::string text =
      "gauge boost\n"
      "   # a comment\n"
      "PAGE   Track day  \n"
      "group\n"
      "Gauge rpm Round BIG Amber extra\n"
      "gauge af_ratio1 dial small\n"
      "group Temps # oil\n"
      "gauge\n"
      "page\n"
      "widget rpm\n";
  // A # inside a name stays part of it, a gauge without a key adds nothing, and the unknown word
  // "widget" is skipped. The nameless last page is the third, hence Page 3.
  EXPECT_EQ(describe(PagesFile::parsePages(text)),
            "Page 1: Group 1[boost number small auto,]\n"
            "Track day: Group 1[rpm round big amber,af_ratio1 number small auto,] Temps # oil[]\n"
            "Page 3:\n");
}

struct ParseCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  std::string text;
  std::string pages;  // as `describe` gives them
};

// GoogleTest finds this through the namespace of ParseCase and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class PagesFileParseCases : public testing::TestWithParam<ParseCase> {};

TEST_P(PagesFileParseCases, Reads) { EXPECT_EQ(describe(PagesFile::parsePages(GetParam().text)), GetParam().pages); }

// Default names count positions, not earlier defaults: after "group" and "group x" the next
// nameless group is Group 3. A tab ends words within a gauge line but not the keyword itself, so
// "page\tTrack" yields no page.
INSTANTIATE_TEST_SUITE_P(
    Lines, PagesFileParseCases,
    testing::Values(ParseCase{"Empty", "", ""},
                    ParseCase{"CommentsAndBlankLines", "# one\n\n   \n\t# two\n", ""},
                    ParseCase{"LoneGauge", "gauge rpm", "Page 1: Group 1[rpm number small auto,]\n"},
                    ParseCase{"LoneGaugeKeyword", "gauge", "Page 1: Group 1[]\n"},
                    ParseCase{"LoneGroup", "group", "Page 1: Group 1[]\n"},
                    ParseCase{"KeyKeepsItsCase", "gauge RPM BAR", "Page 1: Group 1[RPM bar small auto,]\n"},
                    ParseCase{"TabAfterKeywordIsNoKeyword", "page\tTrack", ""},
                    ParseCase{"KeywordAndBlanksOnly", "page   ", "Page 1:\n"},
                    ParseCase{"DefaultNamesCountEveryPage", "page A\npage\n", "A:\nPage 2:\n"},
                    ParseCase{"DefaultGroupNamesCountOnTheirPage", "group\ngroup x\ngroup\npage\ngroup\n",
                              "Page 1: Group 1[] x[] Group 3[]\nPage 2: Group 1[]\n"},
                    ParseCase{"TabsSeparateWords", "gauge boost \t round\t\tbig", "Page 1: Group 1[boost round big auto,]\n"},
                    ParseCase{"CarriageReturnLineFeed", "page A\r\n  group B\r\n    gauge rpm bar big red\r\n",
                              "A: B[rpm bar big red,]\n"},
                    ParseCase{"OtherLineBreaks", "page A\rgroup B\u2028gauge x\x0cgauge y",
                              "A: B[x number small auto,y number small auto,]\n"},
                    ParseCase{"NoBreakSpaceTrimmed", "page \u00a0Track\u00a0", "Track:\n"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(PagesFileParse, FreshIdentities) {
  const auto first = PagesFile::parsePages("gauge rpm");
  const auto second = PagesFile::parsePages("gauge rpm");
  EXPECT_NE(first[0].id, second[0].id);
  EXPECT_NE(first[0].groups[0].id, second[0].groups[0].id);
  EXPECT_NE(first[0].groups[0].gauges[0].id, second[0].groups[0].gauges[0].id);
  // Two differing ids could still include one null id, so this is checked apart.
  EXPECT_FALSE(first[0].id.isNull());
}

TEST(PagesFileWords, SplitAtBlanksAndTabs) {
  EXPECT_EQ(PagesFile::splitWords("  a\t\tb  c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(PagesFile::splitWords(" \t ").empty());
}

// The second gauge leaves size and color at their defaults, which show up as "small auto" once
// written.
std::vector<PageSpec> trackDay() {
  return {PageSpec{.name = "Track day",
                   .groups = {GroupSpec{.name = "Engine",
                                        .gauges = {GaugeSpec{.key = "rpm", .style = "round", .size = "big", .color = "amber"},
                                                   GaugeSpec{.key = "boost", .style = "bar"}}}}}};
}

TEST(PagesFileText, NoPagesIsTheHeaderAlone) { EXPECT_EQ(PagesFile::pagesText({}), header); }

// A blank line goes before each page, and all four gauge words are written even where they equal
// the defaults.
TEST(PagesFileText, OnePageAfterTheHeader) {
  EXPECT_EQ(PagesFile::pagesText(trackDay()), header +
                                                  "\n"
                                                  "page Track day\n"
                                                  "  group Engine\n"
                                                  "    gauge rpm round big amber\n"
                                                  "    gauge boost bar small auto\n");
}

TEST(PagesFileText, HeaderReadsBackAsNoPages) { EXPECT_TRUE(PagesFile::parsePages(header).empty()); }

TEST(PagesFileText, PagesAndGroupsWithoutContent) {
  EXPECT_EQ(PagesFile::pagesText({PageSpec{.name = "A"}, PageSpec{.name = "B", .groups = {GroupSpec{.name = "G"}}}}),
            header + "\npage A\n\npage B\n  group G\n");
}

// Covers a # inside a name, letters outside ASCII and groups without gauges.
TEST(PagesFileText, RoundTrips) {
  std::vector<PageSpec> pages = trackDay();
  pages.push_back(PageSpec{.name = "Page 2", .groups = {GroupSpec{.name = "Temps # oil"}, GroupSpec{.name = "Ünits °F"}}});
  EXPECT_EQ(describe(PagesFile::parsePages(PagesFile::pagesText(pages))), describe(pages));
}

// A break written as it stands would split the name: "day" would become a line of its own with no
// known keyword, and the page would come back as "Track". The pair \r\n turns into a single blank.
TEST(PagesFileText, LineBreaksInNamesAreWrittenAsBlanks) {
  const std::vector<PageSpec> pages = {PageSpec{.name = "Track\nday", .groups = {GroupSpec{.name = "gauge\r\nx"}}}};
  const std::string text = PagesFile::pagesText(pages);
  EXPECT_EQ(text, header + "\npage Track day\n  group gauge x\n");
  EXPECT_EQ(describe(PagesFile::parsePages(text)), "Track day: gauge x[]\n");
}

class PagesFileOnDisk : public testing::Test {
 protected:
  // Must be declared before file_, whose initializer uses its path.
  TempFolder folder_;
  PagesFile file_{folder_.path()};
};

TEST_F(PagesFileOnDisk, MissingFileGivesNoPagesAndIsNotWritten) {
  EXPECT_TRUE(file_.loadPages().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "pages.txt"));
}

TEST_F(PagesFileOnDisk, SavesAndLoads) {
  file_.loadPages();
  file_.savePages(trackDay());
  EXPECT_EQ(folder_.read("pages.txt"), PagesFile::pagesText(trackDay()));
  // A second object does the reading, so the pages can only come from the disk.
  EXPECT_EQ(describe(PagesFile(folder_.path()).loadPages()), describe(trackDay()));
}

TEST_F(PagesFileOnDisk, ReadsWindows1252) {
  // The bytes e9 and b0 are not valid UTF-8 here, so they are read as Windows-1252. F is written
  // as \x46 because a plain F would be taken as another digit of the escape before it.
  folder_.write("pages.txt", "page Caf\xe9 \xb0\x46\n");
  EXPECT_EQ(describe(file_.loadPages()), "Caf\u00e9 \u00b0F:\n");
}

TEST_F(PagesFileOnDisk, FileThatCannotBeReadIsNeverReplaced) {
  // A folder under the file's name makes the read fail, whatever rights the test runs with.
  std::filesystem::create_directory(folder_ / "pages.txt");
  EXPECT_TRUE(file_.loadPages().empty());
  file_.savePages(trackDay());
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "pages.txt"));
}

TEST_F(PagesFileOnDisk, TooLargeFileIsNeverReplaced) {
  // 7 bytes plus 2 << 20, so 2,097,159 in all. The first line is a valid page, so an empty result
  // shows that the whole file was refused and not read in part.
  const std::string large = "page A\n" + std::string(2 << 20, '#');
  folder_.write("pages.txt", large);
  EXPECT_TRUE(file_.loadPages().empty());
  file_.savePages(trackDay());
  EXPECT_EQ(folder_.read("pages.txt"), large);
}

}  // namespace
}  // namespace vantrel::test

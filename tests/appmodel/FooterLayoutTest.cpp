// How the footer's text takes its lines, measured as a line of a fixed-pitch font: every character
// one unit wide, so each case can be worked out by hand.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/FooterLayout.h"

namespace vantrel::test {
namespace {

using Part = FooterText::Part;
using Room = Part::Room;
using Start = Part::Start;

double characters(const QString& line) { return static_cast<double>(line.size()); }

// Keeps "does not fit" (no value) apart from a list of lines, so a case can expect either one.
std::optional<std::vector<std::string>> laidOut(const FooterText& text, double width, int lines) {
  const std::optional<QStringList> shown = FooterLayout::lines(text, width, lines, characters);
  if (!shown) return std::nullopt;
  std::vector<std::string> made;
  for (const QString& line : *shown) made.push_back(line.toStdString());
  return made;
}

// 16 + 23 characters, and the 14 of "F5 tries again".
const FooterText fault{{{"NOT RECORDING - "},
                        {"No space left on device", Room::words},
                        {"F5 tries again", Room::optional, Start::spareLine, "   "}}};
// 6 + 36 + 9 + 12 characters.
const FooterText saved{{{"saved "},
                        {"/home/a/Documents/Vantrel Log/pulls/", Room::folders},
                        {"sim-1.csv"},
                        {"   (76 rows)"}}};
// 25, then 24 + 9 characters.
const FooterText recording{
    {{"recording 00:05   76 rows"}, {"/home/a/Documents/pulls/", Room::folders, Start::line}, {"sim-1.csv"}}};
// 48 characters in 9 words, then 27 in 5.
const FooterText connect{{{"Plug the Openport into the computer and the car,", Room::words},
                          {"key on, then press CONNECT.", Room::words, Start::spareLine, " "}}};
const FooterText twins{
    {{"COBB CHANNELS: the COBB channels disagree", Room::words}, {"DIAG has the numbers", Room::kept, Start::spareLine, "   "}}};

using Lines = std::vector<std::string>;

TEST(FooterLayout, PartsGiveWayInTheirOrderUntilTheTextFits) {
  struct Case {
    const char* what;
    const FooterText& text;
    double width;
    int lines;
    std::optional<Lines> shown;
  };
  // Each row narrows the width or the lines a little further to show what is given up next. With
  // fault, 16 + 23 = 39 just fits a line, leaving the second for the F5 part. At 38 the reason
  // itself wraps, so the F5 part shares its second line after three blanks. At 20 that part would
  // need a third line and is dropped. At 16 "No space left on…" would be 17 long, so "on" goes
  // too. On a single line of 16, the kept start and the "…" need 17, and there is no result.
  const Case cases[] = {
      {"a fault whole, its spare line its own", fault, 39, 2,
       Lines{"NOT RECORDING - No space left on device", "F5 tries again"}},
      {"one unit short of the reason's line", fault, 38, 2,
       Lines{"NOT RECORDING - No space left on", "device   F5 tries again"}},
      {"the spare line shared, its lead before it", fault, 32, 2,
       Lines{"NOT RECORDING - No space left on", "device   F5 tries again"}},
      {"the optional part goes before any word", fault, 20, 2, Lines{"NOT RECORDING - No", "space left on device"}},
      {"then words from the end", fault, 16, 2, Lines{"NOT RECORDING -", "No space left…"}},
      {"one line", fault, 20, 1, Lines{"NOT RECORDING - No…"}},
      {"no word of the reason left", fault, 17, 1, Lines{"NOT RECORDING - …"}},
      {"not even the kept start", fault, 16, 1, std::nullopt},
      {"a unit wider than any line", fault, 8, 2, std::nullopt},
      {"no room", fault, 0, 2, std::nullopt},

      {"a saved pull whole on one line", saved, 63, 1,
       Lines{"saved /home/a/Documents/Vantrel Log/pulls/sim-1.csv   (76 rows)"}},
      {"its folders give way from their start", saved, 30, 2,
       Lines{"saved …/Documents/Vantrel Log/", "pulls/sim-1.csv   (76 rows)"}},
      {"every folder gone, the name and the rows whole", saved, 20, 2, Lines{"saved …/sim-1.csv", "(76 rows)"}},
      {"the name alone is wider than a line", saved, 8, 2, std::nullopt},

      {"a recording's path on its own line", recording, 33, 2,
       Lines{"recording 00:05   76 rows", "/home/a/Documents/pulls/sim-1.csv"}},
      {"a recording's folders give way", recording, 25, 2, Lines{"recording 00:05   76 rows", "…/pulls/sim-1.csv"}},

      {"the connect hint as written", connect, 48, 2,
       Lines{"Plug the Openport into the computer and the car,", "key on, then press CONNECT."}},
      {"its second part after a blank, to stay whole", connect, 40, 2,
       Lines{"Plug the Openport into the computer and", "the car, key on, then press CONNECT."}},
      {"cut in its second part", connect, 30, 2, Lines{"Plug the Openport into the", "computer and the car, key on,…"}},
      {"the whole first part and none of the second", connect, 52, 1,
       Lines{"Plug the Openport into the computer and the car,…"}},

      {"the warning cut, the pointer to DIAG whole", twins, 30, 2,
       Lines{"COBB CHANNELS: the COBB…", "DIAG has the numbers"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(laidOut(c.text, c.width, c.lines), c.shown) << c.what;
    if (!c.shown) continue;
    // This checks the table itself: an expected result with more lines than its case allows would
    // be a mistake in the row.
    EXPECT_LE(static_cast<int>(c.shown->size()), c.lines) << c.what;
  }
}

// Where a line may break, which optional part goes first, and that a word is never split: each of
// these would still leave every line within its width.
TEST(FooterLayout, LinesBreakOnlyWhereThePartsAllowAndTheLastOptionalPartGoesFirst) {
  struct Case {
    const char* what;
    FooterText text;
    double width;
    int lines;
    std::optional<Lines> shown;
  };
  // The widths are chosen so that the wrong choice would fit as well. "Space play/" is 11 long and
  // would fit in 12 if a slash were a break; dropping " first" instead of " second" would leave
  // "ABCD second", also 11.
  const Case cases[] = {
      {"a slash of words is no break", {{{"Space play/pause", Room::words}}}, 12, 2, Lines{"Space", "play/pause"}},
      {"nor a slash of a kept part", {{{"Space play/pause"}}}, 12, 2, Lines{"Space", "play/pause"}},
      {"both optional parts whole", {{{"ABCD"}, {" first", Room::optional}, {" second", Room::optional}}}, 17, 1,
       Lines{"ABCD first second"}},
      {"the last optional part goes first", {{{"ABCD"}, {" first", Room::optional}, {" second", Room::optional}}},
       12, 1, Lines{"ABCD first"}},
      {"a word wider than the line goes whole", {{{"An unbelievable day", Room::words}}}, 8, 2, Lines{"An…"}},
      {"even where lines are left for its halves", {{{"An unbelievable day", Room::words}}}, 8, 3, Lines{"An…"}},
      {"a kept word wider than the line does not fit", {{{"Unbelievable"}}}, 8, 2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(laidOut(c.text, c.width, c.lines), c.shown) << c.what;
}

// At any width, what shows is no more lines than asked, none wider than the width or starting or
// ending in a blank.
TEST(FooterLayout, NoLineIsWiderThanTheWidthNorAreThereMoreLines) {
  for (const FooterText* text : {&fault, &saved, &recording, &connect, &twins}) {
    // The range runs from widths where some texts have no layout, which are skipped, to 80, which
    // is more than the longest text needs on one line (connect, 48 + 1 + 27 = 76).
    for (double width = 10; width <= 80; ++width) {
      const std::optional<QStringList> shown = FooterLayout::lines(*text, width, 2, characters);
      if (!shown) continue;
      EXPECT_LE(shown->size(), 2) << text->text() << " at " << width;
      for (const QString& line : *shown) {
        EXPECT_LE(line.size(), width) << text->text() << " at " << width;
        EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace vantrel::test

/*
 * Checks the path from a text mapping to gauge readings. Parsing yields channels, a word offset
 * and the rejected lines; decoding picks a word for each channel and scales it to the channel's
 * range; loading takes the mapping from a folder and makes it the current one. The current mapping
 * is shared by the whole process, so the cases that replace it run in a fixture of their own, and
 * the first case counts on the built-in one being current.
 */
#include "settings/AuxGauge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/Channel.h"
#include "support/OilMappingRestored.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

// The fields follow the order of a mapping line: key, word index, low and high end of the range,
// name, unit.
const AuxChannel oilPsi{"oil_psi", 0, 0, 150, "Oil pressure", "psi"};
const AuxChannel oilTemp{"oil_temp", 1, 120, 280, "Oil temp", "F"};

using AuxGaugeMapping = test::OilMappingRestored;

TEST(AuxGauge, BuiltInText) {
  const std::string_view text = AuxGauge::defaultText();
  EXPECT_TRUE(text.starts_with("# The MTX-D oil gauge on the Innovate cable (shared with the LM-1), read from\n"));
  // The text ends without a line break, so the parser has to accept a last line that is not
  // terminated.
  EXPECT_TRUE(text.ends_with("word_offset = 0\noil_psi  | 0 | 0   | 150 | Oil pressure | psi\n"
                             "oil_temp | 1 | 120 | 280 | Oil temp     | F"));
  const auto parsed = AuxGauge::parse(text);
  EXPECT_EQ(parsed.channels, (std::vector<AuxChannel>{oilPsi, oilTemp}));
  EXPECT_EQ(parsed.wordOffset, 0);
  EXPECT_TRUE(parsed.rejected.empty());
  EXPECT_EQ(AuxGauge::builtIn(), parsed.channels);
  EXPECT_EQ(AuxGauge::current(), parsed.channels);
}

TEST(AuxGauge, ParseRejectsWhatItCannotUse) {
  // A channel line needs exactly six pieces, a key, a whole word index of 0 or more that fits an
  // int, and a low end below the high end. One bad line costs only itself: the lines after it are
  // still read.
  const auto parsed = AuxGauge::parse(
      "  # a comment\n"
      "word_offset = 2\n"
      "word_offset = -1\n"              // not 0 or more: rejected, the offset stays 2
      "=\n"                             // no key
      "word_offset =\n"                 // no value
      "= device\n"                      // no key
      "device =\n"                      // accepted, ignored
      "packet = anything at all\n"
      "speed = 4\n"                     // an unknown setting
      "\tboost | 2 | -15 | 30 | Boost | psi \t\n"
      "flat | 3 | 5 | 5 | Flat | x\n"   // lo equals hi
      "half | 1.5 | 0 | 1 | Half | x\n" // a fractional word
      "neg | -1 | 0 | 1 | Neg | x\n"
      "five | 1 | 0 | 1 | Five\n"
      "gap | 1 || 1 | Gap | x\n"        // the empty piece is dropped, leaving five
      " | 1 | 0 | 1 | NoKey | x\n"
      "comma | 1 | 0 | 1,5 | Comma | x\n"
      "nan | 1 | 0 | nan | NaN | x\n"
      "blank | 4 | 0 | 1 |  | x\n"      // a piece of blanks is kept, empty once trimmed
      "trail | 4 | 0 | 1 | T |\n"       // the empty piece after the last bar is dropped
      "seven | 1 | 0 | 1 | S | x | y\n"
      "huge | 99999999999 | 0 | 1 | H | x\n");
  // The boost line is wrapped in tabs and blanks, and its pieces have blanks around the bars; all
  // of that is trimmed away.
  EXPECT_EQ(parsed.channels, (std::vector<AuxChannel>{{"boost", 2, -15, 30, "Boost", "psi"}, {"blank", 4, 0, 1, "", "x"}}));
  EXPECT_EQ(parsed.wordOffset, 2);
  // Rejected lines come back in file order with their outer blanks trimmed, so the NoKey line now
  // begins with its bar. Comments and the ignored device and packet settings are not listed.
  EXPECT_EQ(parsed.rejected, (std::vector<std::string>{
                                 "word_offset = -1", "=", "word_offset =", "= device", "speed = 4",
                                 "flat | 3 | 5 | 5 | Flat | x", "half | 1.5 | 0 | 1 | Half | x",
                                 "neg | -1 | 0 | 1 | Neg | x", "five | 1 | 0 | 1 | Five",
                                 "gap | 1 || 1 | Gap | x", "| 1 | 0 | 1 | NoKey | x",
                                 "comma | 1 | 0 | 1,5 | Comma | x", "nan | 1 | 0 | nan | NaN | x",
                                 "trail | 4 | 0 | 1 | T |", "seven | 1 | 0 | 1 | S | x | y", "huge | 99999999999 | 0 | 1 | H | x"}));
  // A leading plus sign is accepted. A later valid offset replaces an earlier one, whereas the
  // invalid -1 above left the 2 in place.
  EXPECT_EQ(AuxGauge::parse("word_offset = +3\nword_offset = 0").wordOffset, 0);  // the last valid line
  EXPECT_TRUE(AuxGauge::parse("").channels.empty());
}

/// `actual` holds exactly the keys of `expected`, each within a billionth of its figure.
void expectValues(const ChannelValues& actual, const ChannelValues& expected) {
  // Equal sizes plus every expected key being present prove that there are no extra keys. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [key, value] : expected) {
    ASSERT_TRUE(actual.contains(key)) << key;
    EXPECT_NEAR(actual.at(key), value, 1e-9) << key;
  }
}

TEST(AuxGauge, DecodeWords) {
  // Oil pressure spans 0-150 psi and oil temperature 120-280 F over the words 0-1023:
  // word 512 reads 75.0733 psi or 200.0782 F, word 7 reads 1.0264 psi or 121.0948 F.
  const std::vector<AuxChannel> builtIn = {oilPsi, oilTemp};
  const std::vector<int> words = {0, 512, 1023, 7};
  // A channel reads the word at the offset plus its own index and gets low + word / 1023 * (high -
  // low). With offset 0 oil_temp takes word 1, which is 512: 120 + 512 / 1023 * 160 = 200.078.
  expectValues(AuxGauge::decode(words, builtIn, 0), {{"oil_psi", 0}, {"oil_temp", 200.07820136852395}});
  expectValues(AuxGauge::decode(words, builtIn, 1), {{"oil_psi", 75.073313782991202}, {"oil_temp", 280}});
  expectValues(AuxGauge::decode(words, builtIn, 2), {{"oil_psi", 150}, {"oil_temp", 121.09481915933529}});
  expectValues(AuxGauge::decode(words, builtIn, 3), {{"oil_psi", 1.0263929618768328}});  // oil_temp past the end
  // With offset -5 the positions are -5 and -4. A channel whose position falls outside the words
  // is left out of the result rather than given a 0.
  EXPECT_EQ(AuxGauge::decode(words, builtIn, -5), ChannelValues{});
  EXPECT_EQ(AuxGauge::decode({}, builtIn, 0), ChannelValues{});
  EXPECT_EQ(AuxGauge::decode(words, {}, 0), ChannelValues{});
  // Two channels of one key: the later one's value.
  const std::vector<AuxChannel> twice = {oilPsi, {"oil_psi", 2, 0, 100, "Oil", "psi"}};
  // The first channel would read word 0 as 0, the second reads word 2, 1023, as 100.
  EXPECT_EQ(AuxGauge::decode(words, twice, 0), (ChannelValues{{"oil_psi", 100}}));
  const std::vector<AuxChannel> huge = {{"x", std::numeric_limits<int>::max(), 0, 1, "", ""}};
  // Index and offset are both the largest int, so their sum does not fit an int. It must count as
  // past the end and must not wrap round to a usable position.
  EXPECT_EQ(AuxGauge::decode(words, huge, std::numeric_limits<int>::max()), ChannelValues{});
}

TEST(AuxGauge, ChannelRecord) {
  EXPECT_EQ(oilTemp.value(0), 120);
  EXPECT_EQ(oilTemp.value(1023), 280);
  // The mapping has no field for decimals; a channel made from it gets 1.
  EXPECT_EQ(oilTemp.channel(), Channel("oil_temp", "Oil temp", "F", 1, 120, 280));
  EXPECT_EQ(oilTemp.channel().label(), "Oil temp (F)");
}

TEST_F(AuxGaugeMapping, LoadMakesTheFileCurrent) {
  test::TempFolder folder;
  folder.write("aux-gauge.txt", "word_offset = 1\nbogus line\nboost | 2 | -15 | 30 | Boost | psi\n");
  const auto loaded = AuxGauge::load(folder.path());
  const std::vector<AuxChannel> boost = {{"boost", 2, -15, 30, "Boost", "psi"}};
  EXPECT_EQ(loaded.channels, boost);
  EXPECT_EQ(loaded.wordOffset, 1);
  // A line that was not understood becomes a note quoting it, while the rest of the file still
  // takes effect.
  EXPECT_EQ(loaded.notes, std::vector<std::string>{"aux-gauge.txt line not understood, ignored: bogus line"});
  EXPECT_EQ(AuxGauge::current(), boost);

  // No channel survives here, so the built-in mapping takes over with its own offset of 0. The
  // file's offset of 3 is dropped along with its channels, since it would shift the built-in ones
  // to the wrong words.
  folder.write("aux-gauge.txt", "word_offset = 3\n# nothing\nx | y\n");
  const auto none = AuxGauge::load(folder.path());
  EXPECT_EQ(none.channels, AuxGauge::builtIn());
  EXPECT_EQ(none.wordOffset, 0);
  EXPECT_EQ(none.notes, (std::vector<std::string>{
                            "aux-gauge.txt line not understood, ignored: x | y",
                            "aux-gauge.txt has no channel that could be understood - the PC's oil mapping is used instead"}));
  EXPECT_EQ(AuxGauge::current(), AuxGauge::builtIn());
}

TEST_F(AuxGaugeMapping, LoadWritesTheStarterFile) {
  test::TempFolder folder;
  // Another mapping is made current first; otherwise the last check would pass even if `load`
  // never touched the current mapping.
  AuxGauge::setCurrent({{"boost", 2, -15, 30, "Boost", "psi"}});
  const auto loaded = AuxGauge::load(folder.path());
  EXPECT_EQ(loaded.channels, AuxGauge::builtIn());
  EXPECT_EQ(loaded.wordOffset, 0);
  EXPECT_TRUE(loaded.notes.empty());
  // With no file in the folder, the default text is written out unchanged, and that is not worth a
  // note.
  EXPECT_EQ(folder.read("aux-gauge.txt"), std::string(AuxGauge::defaultText()));
  // What a session decodes and what the titles show stay one mapping.
  EXPECT_EQ(AuxGauge::current(), AuxGauge::builtIn());
}

}  // namespace
}  // namespace vantrel

/*
 * Checks how a signature pack is made from a ROM image, encoded, read back, compared with a byte
 * list and loaded from a folder. The making tests plant loads in a synthetic ROM, call
 * SignaturePack::make and compare its sites with ones cut by siteAt, so planting has to come
 * before making. The text, file and run-counting tests share smallPack, whose values are spelled
 * out again in the expected JSON and byte counts; a change there must be carried into those. No
 * state passes from one test to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestChannel.h"
#include "definitions/CodeSites.h"
#include "definitions/SignaturePack.h"
#include "support/ErrorText.h"
#include "support/SyntheticRom.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using test::SyntheticRom;
using test::testChannel;
using Site = SignaturePack::Site;

// Keeps order and duplicates, so an expectation on the keys also pins the order of the channels.
std::vector<std::string> keysOf(const std::vector<ProfileChannel>& channels) {
  std::vector<std::string> keys;
  for (const auto& channel : channels) keys.push_back(channel.key);
  return keys;
}

/// The site of the load at `offset`, cut from the image by hand: its 40 masked bytes.
Site siteAt(const SyntheticRom& rom, std::size_t offset) {
  // The window runs from 20 bytes before the load to 20 bytes from its start, so 0x4000 gives
  // 0x3FEC up to but not including 0x4014. The subtraction is unsigned: an offset below 20 would
  // wrap round, so pass only loads that have a full window.
  const auto masked = CodeSites::mask(std::span(rom.bytes()).subspan(offset - 20, 40));
  return {CodeSites::anchor(masked), CodeSites::digest(masked)};
}

// The number decides, not the count of digits: it must lie in FF0000 to FFFFFF, and the result has
// the top byte set as well, so FF8B40 becomes 0xFFFF8B40. Leading zeros and one plus sign pass,
// while a prefix, a blank, a minus or a second sign gives no address. The already widened FFFF8B40
// is refused because it exceeds FFFFFF.
TEST(SignaturePack, RamAddressesAreSixHexDigitsInTheEcusRam) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"FF8B40", 0xFFFF8B40}, {"ff8b40", 0xFFFF8B40}, {"+FF8B40", 0xFFFF8B40}, {"FF0000", 0xFFFF0000},
      {"FFFFFF", 0xFFFFFFFF}, {"00FF8B40", 0xFFFF8B40}, {"FEFFFF", std::nullopt}, {"8B40", std::nullopt},
      {"FFFF8B40", std::nullopt}, {"1000000", std::nullopt}, {"0xFF8B40", std::nullopt}, {"", std::nullopt},
      {" FF8B40", std::nullopt}, {"FF8B40 ", std::nullopt}, {"-FF8B40", std::nullopt}, {"++FF8B40", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    // The quotes make a leading or trailing blank visible when a case fails.
    EXPECT_EQ(SignaturePack::ramAddress(testChannel("boost", std::nullopt, text)), expected) << "\"" << text << "\"";
  }
}

// GoogleTest builds a new fixture for each test, so loads planted by one test are absent from the
// next. The calibration id is in the image before a test body runs.
class MakingAPack : public testing::Test {
 protected:
  MakingAPack() { rom.calibrationID("A2WC510N"); }

  // Reads the image as it stands at the call, so it can be called repeatedly on one ROM with
  // different channels.
  SignaturePack::Made make(const std::vector<ProfileChannel>& channels) {
    return SignaturePack::make(rom.image(), channels, std::string("4B12785207"), "bench reference");
  }

  SyntheticRom rom{SyntheticRom::halfMegabyte};
};

// Two loads of one address give two sites in the order of their offsets, and the load of another
// address stays with its own channel. The lower-case address still finds its load.
TEST_F(MakingAPack, EachLoadWithAWindowGivesASite) {
  rom.plant(0x4000, SyntheticRom::routine(1), 0xFFFF8B40)
      .plant(0x8000, SyntheticRom::routine(2), 0xFFFF8B40)
      .plant(0x9000, SyntheticRom::routine(3), 0xFFFF6000);
  const auto made = make({testChannel("boost", std::nullopt, "FF8B40"), testChannel("fbk", std::nullopt, "ff6000")});
  EXPECT_EQ(made.pack.schema, 1);
  EXPECT_EQ(made.pack.reference, (SignaturePack::Reference{"A2WC510N", "4B12785207", "bench reference"}));
  ASSERT_EQ(made.pack.channels.size(), 2u);
  EXPECT_EQ(made.pack.channels[0].channel, testChannel("boost", std::nullopt, "FF8B40"));
  EXPECT_EQ(made.pack.channels[0].sites, (std::vector<Site>{siteAt(rom, 0x4000), siteAt(rom, 0x8000)}));
  EXPECT_EQ(made.pack.channels[1].channel.address, "ff6000");  // kept as the reference wrote it
  EXPECT_EQ(made.pack.channels[1].sites, std::vector<Site>{siteAt(rom, 0x9000)});
  EXPECT_TRUE(made.unsignedChannels.empty());
}

// Three loads are ruled out or merged here: one whose window would begin before the image, and two
// whose masked windows are equal and so count once.
TEST_F(MakingAPack, LoadsTooNearTheStartAndAlikeWindowsGiveNoFurtherSite) {
  const std::vector<std::uint8_t> nearStart = {0xD1, 0x08};  // at 18: literal at 16 + 4 + 32 = 52
  // The load at 18 would need a window from byte -2. Its literal is the same RAM address as the
  // others, so only the missing window can keep it from giving a site.
  rom.put(18, nearStart).put(52, std::vector<std::uint8_t>{0xFF, 0xFF, 0x8B, 0x40});
  rom.plant(0x4000, SyntheticRom::routine(1), 0xFFFF8B40, 16)
      .plant(0x6002, SyntheticRom::routine(1), 0xFFFF8B40, 40, 3)  // relocated: alike once masked
      .plant(0x8000, SyntheticRom::routine(2), 0xFFFF8B40);
  const auto made = make({testChannel("boost", std::nullopt, "FF8B40")});
  ASSERT_EQ(made.pack.channels.size(), 1u);
  // Guards the premise: if the two masked windows differed, the expectation below would fail for a
  // reason that has nothing to do with merging duplicates.
  ASSERT_EQ(siteAt(rom, 0x4000), siteAt(rom, 0x6002));
  EXPECT_EQ(made.pack.channels[0].sites, (std::vector<Site>{siteAt(rom, 0x4000), siteAt(rom, 0x8000)}));
}

// Five ways to end up without a site: text that is no number, no text, an address outside RAM, a
// RAM address that is not loaded, and a load whose window is too uniform.
TEST_F(MakingAPack, ChannelsWithoutAUsableLoadAreUnsigned) {
  // A load amid fill: its window holds too few byte values.
  std::vector<std::uint8_t> fill(60, 0xFF);
  // Index 20 is offset 0x5000, because the fill starts 20 bytes earlier. The instruction's 2
  // counts four-byte words, so the literal lies at 0x5000 + 4 + 8 = 0x500C.
  fill[20] = 0xD2;
  fill[21] = 0x02;
  // The literal goes in after the fill, which covers 0x500C too and would otherwise overwrite it.
  rom.put(0x5000 - 20, fill).put(0x5000 + 12, std::vector<std::uint8_t>{0xFF, 0xFF, 0x70, 0x00});
  rom.plant(0x4000, SyntheticRom::routine(1), 0xFFFF8B40);
  // FF8B40 does have a load in this image, so the channel written 0xFF8B40 is unsigned because of
  // its text alone.
  const auto made = make({testChannel("unparsable", std::nullopt, "0xFF8B40"), testChannel("blank", std::nullopt, ""),
                          testChannel("rom", std::nullopt, "8B40"), testChannel("unloaded", std::nullopt, "FF1234"),
                          testChannel("featureless", std::nullopt, "FF7000")});
  EXPECT_TRUE(made.pack.channels.empty());
  EXPECT_THAT(keysOf(made.unsignedChannels),
              testing::ElementsAre("unparsable", "blank", "rom", "unloaded", "featureless"));
}

// Channels that share a key compete: the first one that gets sites takes the key, which need not
// be the first in the list.
TEST_F(MakingAPack, TheFirstChannelOfAKeyWithSitesWins) {
  rom.plant(0x4000, SyntheticRom::routine(1), 0xFFFF8B40).plant(0x5000, SyntheticRom::routine(2), 0xFFFF6000);
  auto first = testChannel("boost", std::nullopt, "FF8B40");
  auto second = testChannel("boost", std::nullopt, "FF6000");
  second.name = "Second boost";
  auto unsignedFirst = testChannel("boost", std::nullopt, "FF1234");

  // Both could be signed, yet the second appears neither in the pack nor among the unsigned
  // channels.
  const auto bothSigned = make({first, second});
  ASSERT_EQ(bothSigned.pack.channels.size(), 1u);
  EXPECT_EQ(bothSigned.pack.channels[0].channel, first);
  EXPECT_TRUE(bothSigned.unsignedChannels.empty());

  // The first has no load for FF1234, so the second takes the key. The first is then not reported
  // as unsigned, since its key is in the pack.
  const auto laterSigned = make({unsignedFirst, second});
  ASSERT_EQ(laterSigned.pack.channels.size(), 1u);
  EXPECT_EQ(laterSigned.pack.channels[0].channel, second);
  EXPECT_TRUE(laterSigned.unsignedChannels.empty());

  // With no signed channel for the key, both entries are reported; unsigned channels are not
  // merged by key.
  const auto neverSigned = make({unsignedFirst, unsignedFirst});
  EXPECT_EQ(neverSigned.unsignedChannels.size(), 2u);
}

// A missing calibration id is no error: it becomes an empty text that is still written, whereas
// the absent ECU id is left out of the JSON.
TEST(SignaturePack, AnImageWithoutCalibrationIDGivesAnEmptyOne) {
  const auto made = SignaturePack::make(SyntheticRom(SyntheticRom::halfMegabyte).image(), {}, std::nullopt, "s");
  EXPECT_EQ(made.pack.reference, (SignaturePack::Reference{"", std::nullopt, "s"}));
  EXPECT_EQ(made.pack.encode(), R"({"channels":[],"reference":{"calID":"","source":"s"},"schema":1})");
}

// One channel has a role and a minimum and the other has neither, so the encoding shows optional
// keys both present and left out. The anchors include the largest 32-bit value, and each digest is
// 32 hex digits, or 16 bytes.
SignaturePack smallPack() {
  SignaturePack pack;
  pack.reference = {"A2WC510N", "4B12785207", "made on the bench"};
  ProfileChannel channel = testChannel("boost", Role::boost, "FF8B40");
  channel.min = -15;
  pack.channels.push_back(
      {channel, {{0x2A11B332, "ba7816bf8f01cfea414140de5dae2223"}, {7, "0123456789abcdef0123456789abcdef"}}});
  pack.channels.push_back(
      {testChannel("fbk", std::nullopt, "FF6000"), {{4294967295u, "ffffffffffffffffffffffffffffffff"}}});
  return pack;
}

// Compares the complete text, so a change in key order, spacing or number form shows up. The whole
// minimum -15 is written as -15.0, and anchors are decimal: 0x2A11B332 reads 705803058.
TEST(SignaturePack, EncodesWithSortedKeysAndNoWhiteSpace) {
  EXPECT_EQ(
      smallPack().encode(),
      R"({"channels":[{"channel":{"address":"FF8B40","cobbOnly":false,"confirmed":true,"enabled":true,"evidence":"",)"
      R"("expr":"x","format":"0.0","key":"boost","kind":"float32","length":4,"min":-15.0,"name":"My boost",)"
      R"("role":"boost","source":"rom-finder","units":""},"sites":[{"anchor":705803058,)"
      R"("digest":"ba7816bf8f01cfea414140de5dae2223"},{"anchor":7,"digest":"0123456789abcdef0123456789abcdef"}]},)"
      R"({"channel":{"address":"FF6000","cobbOnly":false,"confirmed":true,"enabled":true,"evidence":"",)"
      R"("expr":"x","format":"0.0","key":"fbk","kind":"float32","length":4,"name":"My fbk","source":"rom-finder",)"
      R"("units":""},"sites":[{"anchor":4294967295,"digest":"ffffffffffffffffffffffffffffffff"}]}],)"
      R"("reference":{"calID":"A2WC510N","ecuID":"4B12785207","source":"made on the bench"},"schema":1})");
}

TEST(SignaturePack, RoundTripsThroughTextAndFile) {
  const SignaturePack pack = smallPack();
  EXPECT_EQ(SignaturePack::decode(pack.encode()), pack);
  test::TempFolder folder;
  // Neither subfolder exists yet, so save has to create both before it can write.
  const auto file = folder / "made" / "packs" / "signatures-A2WC510N.json";
  pack.save(file);
  EXPECT_EQ(SignaturePack::load(file), pack);
  SignaturePack withoutEcu = pack;
  // An absent ECU id must come back as absent, not as an empty text, or the two packs would
  // compare unequal.
  withoutEcu.reference.ecuID.reset();
  EXPECT_THAT(withoutEcu.encode(), testing::Not(testing::HasSubstr("ecuID")));
  EXPECT_EQ(SignaturePack::decode(withoutEcu.encode()), withoutEcu);
}

// Unknown keys are put at the top level, in the reference, in a channel entry and in a site.
// Schema 7 is kept as read and not refused, and the one-letter digest shows that decoding sets no
// length for it.
TEST(SignaturePack, ReadersIgnoreUnknownKeysAndTheSchema) {
  const auto pack = SignaturePack::decode(
      R"({"schema":7,"extra":[1],"reference":{"calID":"X","source":"s","note":1},"channels":[{"sites":[)"
      R"({"anchor":0,"digest":"d","weight":2}],"channel":{"key":"k","name":"n","address":"FF0001","length":1,)"
      R"("kind":"unsigned","expr":"x","units":"","format":"0","source":"atlas","evidence":"","cobbOnly":false,)"
      R"("confirmed":false,"enabled":true},"why":"none"}]})");
  EXPECT_EQ(pack.schema, 7);
  EXPECT_EQ(pack.reference, (SignaturePack::Reference{"X", std::nullopt, "s"}));
  ASSERT_EQ(pack.channels.size(), 1u);
  EXPECT_EQ(pack.channels[0].channel.key, "k");
  EXPECT_EQ(pack.channels[0].sites, (std::vector<Site>{{0, "d"}}));
}

// Messages lead from the outside in to the faulty value, and channels and sites are counted from
// 1.
TEST(SignaturePack, FilesThatAreNoPackSayWhy) {
  const std::string channel =
      R"({"key":"k","name":"n","address":"FF0001","length":1,"kind":"unsigned","expr":"x","units":"","format":"0",)"
      R"("source":"atlas","evidence":"","cobbOnly":false,"confirmed":false,"enabled":true})";
  // The tested site follows a valid one, which is why the messages name site 2.
  const auto packWith = [&](const std::string& site) {
    return R"({"schema":1,"reference":{"calID":"","source":""},"channels":[{"channel":)" + channel +
           R"(,"sites":[{"anchor":1,"digest":"a"},)" + site + "]}]}";
  };
  const auto error = [](const std::string& json) {
    return test::errorText([&] { SignaturePack::decode(json); });
  };
  EXPECT_EQ(error(packWith(R"({"digest":"a"})")), "not a signature pack: channel 1: site 2: \"anchor\" is missing");
  EXPECT_EQ(error(packWith(R"({"anchor":-1,"digest":"a"})")),
            "not a signature pack: channel 1: site 2: \"anchor\" is out of range");
  // 4294967296 is one more than an anchor of 32 bits can hold; 4294967295 is still accepted, as
  // the round trip of smallPack shows.
  EXPECT_EQ(error(packWith(R"({"anchor":4294967296,"digest":"a"})")),
            "not a signature pack: channel 1: site 2: \"anchor\" is out of range");
  EXPECT_EQ(error(packWith(R"({"anchor":1.5,"digest":"a"})")),
            "not a signature pack: channel 1: site 2: \"anchor\" is not a whole number");
  EXPECT_EQ(error(packWith(R"({"anchor":1,"digest":5})")),
            "not a signature pack: channel 1: site 2: \"digest\" is not a text");
  EXPECT_EQ(error(R"({"schema":1,"reference":{"calID":"","ecuID":5,"source":""},"channels":[]})"),
            "not a signature pack: reference: \"ecuID\" is not a text");
  EXPECT_EQ(error(R"({"schema":1,"reference":{"calID":""},"channels":[]})"),
            "not a signature pack: reference: \"source\" is missing");
  EXPECT_EQ(error(R"({"schema":1,"reference":{"calID":"","source":""},"channels":[{"sites":[]}]})"),
            "not a signature pack: channel 1: \"channel\" is missing");
  EXPECT_EQ(error(R"({"schema":1,"reference":{"calID":"","source":""},"channels":[{"channel":{},"sites":[]}]})"),
            "not a signature pack: channel 1: channel: \"key\" is missing");
  EXPECT_EQ(error(R"({"schema":"1","reference":{"calID":"","source":""},"channels":[]})"),
            "not a signature pack: \"schema\" is not a whole number");
  EXPECT_EQ(error(R"({"schema":1,"channels":[]})"), "not a signature pack: \"reference\" is missing");
  // The text has three bytes, so byte 4 is the place just past its end, where the parser still
  // wanted a value.
  EXPECT_EQ(error("[1,"), "not a signature pack: not valid JSON (at byte 4)");

  test::TempFolder folder;
  // A file that can be read but holds no pack is named by its file name alone; one that cannot be
  // read is named by its full path with the system's reason.
  EXPECT_EQ(test::errorText([&] { SignaturePack::load(folder.write("signatures-x.json", "[]")); }),
            "signatures-x.json: not a signature pack: not an object");
  EXPECT_EQ(test::errorText([&] { SignaturePack::load(folder / "missing.json"); }),
            "cannot read " + (folder / "missing.json").string() + ": No such file or directory");
}

// A run is 8 consecutive bytes, so a list of n bytes holds n - 7 of them. They are looked up in
// the pack's JSON and in its sites taken as bytes, two separate places.
TEST(SignaturePack, SharedRunsCountTheBytesAPackHasInCommonWithAList) {
  const SignaturePack pack = smallPack();
  const auto count = [&](std::string_view text) {
    return pack.sharedRuns(std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  EXPECT_EQ(count(""), 0u);
  EXPECT_EQ(count("made on"), 0u);             // shorter than a run
  EXPECT_EQ(count("made on "), 1u);            // one run of the JSON
  // 19 quoted bytes give 19 - 7 = 12 runs. Those that reach into the x or y padding are not in the
  // pack and add nothing.
  EXPECT_EQ(count("xx\"made on the bench\"yy"), 12u);  // the 19 quoted bytes hold 12 runs
  EXPECT_EQ(count("A2WC510N"), 0u);            // the calibration id is blanked first
  EXPECT_EQ(count("ffffffffffffffffffff"), 0u);  // runs of one byte never count
  // The sites as bytes: anchor 0x2A11B332, then the digest's 16 bytes.
  const std::vector<std::uint8_t> siteBytes = {0x2A, 0x11, 0xB3, 0x32, 0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01,
                                               0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23};
  // 4 anchor bytes and 16 digest bytes make 20, hence 20 - 7 = 13 runs. The anchor has to be laid
  // out with its high byte first to match.
  EXPECT_EQ(pack.sharedRuns(siteBytes), 13u);
  // The last site's bytes are 0xFF twenty times: present in the pack, yet never counted.
  EXPECT_EQ(pack.sharedRuns(std::vector<std::uint8_t>(8, 0xFF)), 0u);
  // Runs across the join of the JSON and the site bytes are not formed.
  const std::string json = pack.encode();
  // Four bytes from each side make exactly one run, which would be found if the two places were
  // searched as one block.
  std::vector<std::uint8_t> across(json.end() - 4, json.end());
  across.insert(across.end(), siteBytes.begin(), siteBytes.begin() + 4);
  EXPECT_EQ(pack.sharedRuns(across), 0u);
}

// Names containing ATLAS come first, and within both groups the order is by byte value, so the
// capital B precedes the small a.
TEST(SignaturePack, ResourcePacksComeAtlasFirstThenByName) {
  test::TempFolder folder;
  const auto packFrom = [](const std::string& source) {
    SignaturePack pack;
    pack.reference.source = source;
    return pack.encode();
  };
  // Every file here holds a valid pack whose source is its own name. A file left out is therefore
  // left out for its name, and the sources read back show the order.
  for (const std::string name : {"signatures-a.json", "signatures-B.json", "signatures-ATLAS.json",
                                 "signatures-z-ATLAS-2.json", "atlas.json", "signatures-x.txt", "xsignatures-c.json"}) {
    folder.write(name, packFrom(name));
  }
  // These have fitting names but cannot be used: broken JSON, a pack without its reference, and a
  // directory. They are passed over without stopping the rest from loading.
  folder.write("signatures-broken.json", "{");
  folder.write("signatures-old.json", R"({"schema":1})");
  std::filesystem::create_directory(folder / "signatures-folder.json");
  std::vector<std::string> sources;
  for (const auto& pack : loadSignaturePacks(folder.path())) sources.push_back(pack.reference.source);
  EXPECT_THAT(sources, testing::ElementsAre("signatures-ATLAS.json", "signatures-z-ATLAS-2.json",
                                            "signatures-B.json", "signatures-a.json"));
  EXPECT_TRUE(loadSignaturePacks(folder / "missing").empty());
}

}  // namespace
}  // namespace vantrel

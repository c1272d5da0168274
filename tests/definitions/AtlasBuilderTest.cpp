/*
 * Builds atlases from synthetic ROMs and compares the addresses, votes, corrections, counters and
 * signature pack with values worked out by hand. A test first places numbered routines in the
 * ROMs, each loading a chosen address per ROM, then derives one seed per ROM and hands the seeds
 * to the builder. The builder looks for the code sites of one calibration's addresses in the ROMs
 * of the others, so what a test expects follows from which routines the ROMs share. Results are
 * flattened into text lines, which lets one matcher check content and order together. Changing a
 * routine list or an address in a setup therefore shifts the vote counts expected further down.
 */
#include "definitions/AtlasBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "definitions/CodeSites.h"
#include "support/SyntheticCalibrations.h"
#include "support/SyntheticRom.h"

namespace vantrel {
namespace {

using test::SyntheticRom;
using test::SyntheticCalibrations;
using ::testing::ElementsAre;
using Seed = AtlasBuilder::Seed;
using Site = SignaturePack::Site;

/// The site every copy of a routine has, worked out from the routine alone.
Site siteOf(std::uint32_t routine) {
  // Anchor and digest are both taken from the masked bytes. Copies of a routine differ in
  // displacements that relocation moves, and hashing the raw bytes would give each copy a site of
  // its own.
  const auto masked = CodeSites::mask(SyntheticRom::routine(routine));
  return {CodeSites::anchor(masked), CodeSites::digest(masked)};
}

// Upper case, without prefix or padding, as the atlas writes its addresses: 0xFF7C64 gives
// "FF7C64". Eight digits and the terminator fit easily in the 16 bytes.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

/// One line per calibration: id, ECU ids, addresses, votes.
std::vector<std::string> atlasLines(const Atlas& atlas) {
  std::vector<std::string> lines;
  for (const auto& [calID, entry] : atlas.calibrations) {
    std::string line = calID + " |";
    for (const auto& ecuID : entry.ecuIDs) line += " " + ecuID;
    line += " |";
    for (const auto& [key, address] : entry.addresses) line += " " + key + "=" + address;
    line += " |";
    for (const auto& [key, votes] : entry.votes) {
      line += " " + key + "=";
      // The slash goes before every number but the first, so the votes {9, 10} read "9/10": nine
      // agreeing sites out of ten.
      for (std::size_t at = 0; at < votes.size(); ++at) line += (at ? "/" : "") + std::to_string(votes[at]);
    }
    lines.push_back(line);
  }
  return lines;
}

// Writes each correction as "id key SEED loaded n -> FOUND votes of total". The lines keep the
// order of the vector, because the order of corrections is itself under test.
std::vector<std::string> correctionLines(const std::vector<AtlasBuilder::Correction>& corrections) {
  std::vector<std::string> lines;
  for (const auto& each : corrections) {
    lines.push_back(each.calID + " " + each.key + " " + hex(each.seed) + " loaded " + std::to_string(each.seedLoads) +
                    " -> " + hex(each.found) + " " + std::to_string(each.votes) + " of " + std::to_string(each.total));
  }
  return lines;
}

/// Three calibrations. "fbk" has two sites in all three ROMs, "dam_ext" two, "fkl_ext" three and
/// "boost_ext" one; the first calibration's seed gives only "fbk", "boost_ext" and a "req_torque"
/// address its ROM never loads.
class ThreeCalibrations : public testing::Test {
 protected:
  ThreeCalibrations() {
    // The first list names routines, the second maps a ROM's index to the address those routines
    // load there. Routines 1 and 2 are thus the two "fbk" sites, at FF6000 in ROM 0, FF6100 in ROM
    // 1 and FF6200 in ROM 2. How many routines stand in a list decides how many votes a key can
    // get.
    rom.share({1, 2}, {{0, 0xFF6000}, {1, 0xFF6100}, {2, 0xFF6200}})
        .share({3, 4}, {{0, 0xFF7000}, {1, 0xFF7100}, {2, 0xFF7200}})
        .share({5, 6, 7}, {{0, 0xFF8000}, {1, 0xFF8100}, {2, 0xFF8200}})
        .share({8}, {{0, 0xFF6400}, {1, 0xFF6410}, {2, 0xFF6420}});
    // The first seed's id is given in lower case and is expected in the atlas as "CAL0". Its ROM
    // does load a "dam_ext" and an "fkl_ext" address, but the seed leaves them out, so only the
    // votes of the other two calibrations can bring them in.
    seeds = {rom.seed(0, "cal0", {{"fbk", 0xFF6000}, {"boost_ext", 0xFF6400}, {"req_torque", 0xFF9990}},
                      {"A62A904097"}),
             rom.seed(1, "CAL1",
                      {{"fbk", 0xFF6100}, {"dam_ext", 0xFF7100}, {"fkl_ext", 0xFF8100}, {"boost_ext", 0xFF6410}}),
             rom.seed(2, "CAL2",
                      {{"fbk", 0xFF6200}, {"dam_ext", 0xFF7200}, {"fkl_ext", 0xFF8200}, {"boost_ext", 0xFF6420}})};
  }

  // Runs the builder on the fixture's seeds and collects its progress, one line per round. The
  // lines are appended, so a test that builds more than once has to clear the log in between.
  AtlasBuilder::Result build(int maxRounds) {
    return AtlasBuilder::build(seeds, maxRounds, "test build",
                               [this](const std::string& line) { log.push_back(line); });
  }

  // Three ROMs, so the indexes used in share() and seed() run from 0 to 2.
  SyntheticCalibrations rom{3};
  std::vector<Seed> seeds;
  std::vector<std::string> log;
};

// Votes are counted per site, not per calibration: the two routines that load "fbk" elsewhere are
// both found in the first ROM and both load FF6000 there, which gives 2 of 2. Two such votes are
// enough for an address the seed already has, while a key the seed lacks needs the three that
// "fkl_ext" gets.
TEST_F(ThreeCalibrations, TwoAgreeingVotesKeepASeedAndThreeAddAKey) {
  const auto result = build(6);
  // The first round drops the "boost_ext" addresses and adds one "fkl_ext". The second changes
  // nothing, which ends the build although six rounds are allowed.
  EXPECT_EQ(result.rounds, 2);
  // Two addresses for the first calibration and three for each of the others make 8.
  EXPECT_THAT(log, ElementsAre("round 1: 8 addresses kept in 3 calibrations",
                               "round 2: 8 addresses kept in 3 calibrations"));
  // "boost_ext" (1 of 1) goes everywhere; the first calibration's "dam_ext" (2 of 2, not seeded)
  // stays out, its "fkl_ext" (3 of 3) comes in.
  EXPECT_THAT(atlasLines(result.atlas),
              ElementsAre("CAL0 | A62A904097 | fbk=FF6000 fkl_ext=FF8000 | fbk=2/2 fkl_ext=3/3",
                          "CAL1 | | dam_ext=FF7100 fbk=FF6100 fkl_ext=FF8100 | dam_ext=2/2 fbk=2/2 fkl_ext=3/3",
                          "CAL2 | | dam_ext=FF7200 fbk=FF6200 fkl_ext=FF8200 | dam_ext=2/2 fbk=2/2 fkl_ext=3/3"));
  EXPECT_EQ(result.atlas.schema, 1);
  EXPECT_EQ(result.atlas.built, "test build");
  EXPECT_TRUE(result.corrections.empty());
  // The first calibration's "fkl_ext", the one address in the atlas that no seed gave.
  EXPECT_EQ(result.unseeded, 1);
  EXPECT_EQ(result.uncorroborated, 4);  // "req_torque" and every "boost_ext"
}

// With a limit of 1 there is no second round to confirm the first, yet its outcome is kept in
// full, including the "fkl_ext" it has just added.
TEST_F(ThreeCalibrations, TheLastRoundAllowedGivesTheAtlasEvenWhenItChangedSomething) {
  const auto result = build(1);
  EXPECT_EQ(result.rounds, 1);
  EXPECT_THAT(log, ElementsAre("round 1: 8 addresses kept in 3 calibrations"));
  EXPECT_EQ(atlasLines(result.atlas).front(), "CAL0 | A62A904097 | fbk=FF6000 fkl_ext=FF8000 | fbk=2/2 fkl_ext=3/3");
  EXPECT_EQ(result.unseeded, 1);
}

// Without a round nobody votes. A seed address then only has to be loaded by its own ROM, so
// "boost_ext" stays, the entries carry no votes and nothing is added or corrected. A negative
// limit behaves like zero.
TEST_F(ThreeCalibrations, WithoutRoundsTheAtlasHoldsTheSeedAddressesTheirOwnROMsLoad) {
  for (const int maxRounds : {0, -1}) {
    // Both passes share the fixture's log, so each starts with an empty one.
    log.clear();
    const auto result = build(maxRounds);
    EXPECT_EQ(result.rounds, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_THAT(atlasLines(result.atlas),
                ElementsAre("CAL0 | A62A904097 | boost_ext=FF6400 fbk=FF6000 |",
                            "CAL1 | | boost_ext=FF6410 dam_ext=FF7100 fbk=FF6100 fkl_ext=FF8100 |",
                            "CAL2 | | boost_ext=FF6420 dam_ext=FF7200 fbk=FF6200 fkl_ext=FF8200 |"));
    EXPECT_TRUE(result.corrections.empty());
    EXPECT_EQ(result.unseeded, 0);
    // The first seed's "req_torque": its ROM has no load of FF9990, so it is dropped even without
    // a vote.
    EXPECT_EQ(result.uncorroborated, 1);
  }
}

// The pack describes routines rather than one car, hence the made-up reference id and the missing
// ECU id. It has three channels and not five: no calibration kept "boost_ext" or "req_torque", so
// there are no sites to list for them.
TEST_F(ThreeCalibrations, ThePackHoldsEveryCalibrationsSitesUnderTheTemplates) {
  const auto result = build(6);
  const SignaturePack& pack = result.pack;
  EXPECT_EQ(pack.schema, 1);
  EXPECT_EQ(pack.reference.calID, "ATLAS");
  EXPECT_EQ(pack.reference.ecuID, std::nullopt);
  EXPECT_EQ(pack.reference.source, "test build");
  // Asserted rather than expected, because the lines below index the channels.
  ASSERT_EQ(pack.channels.size(), 3u);
  // In key order, with the templates' addresses: no calibration's own.
  EXPECT_EQ(pack.channels[0].channel.key, "dam_ext");
  EXPECT_EQ(pack.channels[0].channel.address, "FF0000");
  EXPECT_EQ(pack.channels[1].channel.key, "fbk");
  EXPECT_EQ(pack.channels[1].channel.address, "FF8514");
  EXPECT_EQ(pack.channels[2].channel.key, "fkl_ext");
  EXPECT_EQ(pack.channels[2].channel.address, "FF85B0");
  // Atlas::parameters() gives an optional, and an empty one equals no channel, so a key without a
  // template would fail here too.
  for (const auto& channel : pack.channels) EXPECT_EQ(channel.channel, Atlas::parameters(channel.channel.key));
  // Every calibration's copy of a routine is the same site, kept once.
  EXPECT_THAT(pack.channels[0].sites, ElementsAre(siteOf(3), siteOf(4)));
  EXPECT_THAT(pack.channels[1].sites, ElementsAre(siteOf(1), siteOf(2)));
  EXPECT_THAT(pack.channels[2].sites, ElementsAre(siteOf(5), siteOf(6), siteOf(7)));
}

// The ROM holds three sites for "dam_ext", but they are the calibration's own and do not count as
// votes for it. With no second calibration both addresses are dropped, however often the ROM loads
// them.
TEST(AtlasBuilder, ASeedAloneHasNoneToVoteForIt) {
  SyntheticCalibrations rom(1);
  rom.share({1, 2, 3}, {{0, 0xFF7C64}}).share({4}, {{0, 0xFF6000}});
  std::vector<std::string> log;
  const auto result = AtlasBuilder::build({rom.seed(0, "CAL0", {{"dam_ext", 0xFF7C64}, {"fbk", 0xFF6000}})}, 6,
                                          "alone", [&](const std::string& line) { log.push_back(line); });
  // The first round removes both addresses and so counts as a change; a second one is needed to
  // see that nothing moves any more.
  EXPECT_EQ(result.rounds, 2);
  EXPECT_THAT(log, ElementsAre("round 1: 0 addresses kept in 0 calibrations",
                               "round 2: 0 addresses kept in 0 calibrations"));
  EXPECT_TRUE(result.atlas.calibrations.empty());
  EXPECT_TRUE(result.pack.channels.empty());
  EXPECT_TRUE(result.corrections.empty());
  EXPECT_EQ(result.unseeded, 0);
  EXPECT_EQ(result.uncorroborated, 2);
}

TEST(AtlasBuilder, NoSeedsBuildAnEmptyAtlasInOneRound) {
  std::vector<std::string> log;
  const auto result = AtlasBuilder::build({}, 6, "none", [&](const std::string& line) { log.push_back(line); });
  // There is nothing to change, so the first round is already the last, unlike the two rounds a
  // lone seed takes.
  EXPECT_EQ(result.rounds, 1);
  EXPECT_THAT(log, ElementsAre("round 1: 0 addresses kept in 0 calibrations"));
  EXPECT_EQ(result.atlas, (Atlas{.schema = 1, .built = "none", .calibrations = {}}));
  EXPECT_EQ(result.pack.reference.calID, "ATLAS");
  EXPECT_TRUE(result.pack.channels.empty());
  // Without a log the build is the same.
  EXPECT_EQ(AtlasBuilder::build({}, 6, "none").rounds, 1);
}

TEST(AtlasBuilder, AStrongContradictionCorrectsASeedAndAWeakOneLeavesItOut) {
  // Nine routines load the first calibration's "dam_ext" at FF7C64; a tenth, and one of its own,
  // load the seed's FF7C00. Of its "fbk" routines three load FF6050 and one the seed's FF6000.
  SyntheticCalibrations rom(4);
  // In the other three ROMs routines 1 to 10 load the seeded "dam_ext", so ten sites vote on the
  // first calibration: nine point to FF7C64 and routine 10 to FF7C00. Routine 20 is in the first
  // ROM alone and casts no vote; it only raises the number of loads of the seed's address to 2.
  // For "fbk", routines 31 to 34 vote three to one.
  rom.share({1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0, 0xFF7C64}, {1, 0xFF7D00}, {2, 0xFF7E00}, {3, 0xFF7F00}})
      .share({10}, {{0, 0xFF7C00}, {1, 0xFF7D00}, {2, 0xFF7E00}, {3, 0xFF7F00}})
      .share({20}, {{0, 0xFF7C00}})
      .share({31, 32, 33}, {{0, 0xFF6050}, {1, 0xFF6150}, {2, 0xFF6250}, {3, 0xFF6350}})
      .share({34}, {{0, 0xFF6000}, {1, 0xFF6150}, {2, 0xFF6250}, {3, 0xFF6350}});
  // Uses one index both for the ROM and for the id, so seed(2, ...) describes the third ROM as
  // "CAL2".
  const auto seed = [&](std::size_t at, std::uint32_t dam, std::uint32_t fbk) {
    return rom.seed(at, "CAL" + std::to_string(at), {{"dam_ext", dam}, {"fbk", fbk}});
  };
  const auto result = AtlasBuilder::build({seed(0, 0xFF7C00, 0xFF6000), seed(1, 0xFF7D00, 0xFF6150),
                                           seed(2, 0xFF7E00, 0xFF6250), seed(3, 0xFF7F00, 0xFF6350)},
                                          6, "build");
  EXPECT_EQ(result.rounds, 2);
  EXPECT_THAT(correctionLines(result.corrections), ElementsAre("CAL0 dam_ext FF7C00 loaded 2 -> FF7C64 9 of 10"));
  // Compares the fields themselves as well: id, key, seed address, its loads in the own ROM, the
  // address found, and the votes for it out of the total.
  EXPECT_EQ(result.corrections[0], (AtlasBuilder::Correction{"CAL0", "dam_ext", 0xFF7C00, 2, 0xFF7C64, 9, 10}));
  // The first calibration records 9/10 because one site still disagrees. In the others all ten
  // sites agree, since routine 10 loads the same address there as the first nine.
  EXPECT_THAT(atlasLines(result.atlas),
              ElementsAre("CAL0 | | dam_ext=FF7C64 | dam_ext=9/10",
                          "CAL1 | | dam_ext=FF7D00 fbk=FF6150 | dam_ext=10/10 fbk=4/4",
                          "CAL2 | | dam_ext=FF7E00 fbk=FF6250 | dam_ext=10/10 fbk=4/4",
                          "CAL3 | | dam_ext=FF7F00 fbk=FF6350 | dam_ext=10/10 fbk=4/4"));
  EXPECT_EQ(result.unseeded, 0);
  EXPECT_EQ(result.uncorroborated, 1);  // the first calibration's "fbk": 3 of 4 is no strong vote
}

// Two pairs of seeds share an id here: "AAA" twice, and "CCC" with "ccc". Each seed is voted on
// with its own ROM and reports its own corrections, but the atlas has room for one entry per id,
// and the later seed's entry takes it.
TEST(AtlasBuilder, CorrectionsComeByCalibrationThenKeyAndALaterAlikeIdReplacesAnEntry) {
  SyntheticCalibrations rom(5);
  // Gives ROM n the address base + 0x10 * n, so the last digits tell which ROM an expected address
  // belongs to: FF7C30 is "dam_ext" in ROM 3.
  const auto byRom = [](std::uint32_t base) {
    std::map<std::size_t, std::uint32_t> addresses;
    for (std::size_t at = 0; at < 5; ++at) addresses[at] = base + 0x10 * static_cast<std::uint32_t>(at);
    return addresses;
  };
  // Three routines per key, present in all five ROMs, so that every key can reach the 3 of 3 the
  // expectations below rely on.
  rom.share({1, 2, 3}, byRom(0xFF6300)).share({4, 5, 6}, byRom(0xFF7C00)).share({7, 8, 9}, byRom(0xFF8500));
  rom.share({20}, {{1, 0xFF7BF0}});  // the second seed's wrong "dam_ext" is loaded once
  const std::map<std::string, std::uint32_t> wrong = {
      {"target_boost", 0xFF63F0}, {"dam_ext", 0xFF7BF0}, {"fkl_ext", 0xFF85F0}};
  // The offset has to match the ROM the seed is made for: 0x20 for ROM 2 and 0x30 for ROM 3.
  const auto right = [](std::uint32_t offset) {
    return std::map<std::string, std::uint32_t>{
        {"target_boost", 0xFF6300 + offset}, {"dam_ext", 0xFF7C00 + offset}, {"fkl_ext", 0xFF8500 + offset}};
  };
  // Only the third and fourth seeds have addresses that their ROMs load from the shared routines.
  // Their sites supply the votes that put the other three right, and they confirm each other.
  const auto result = AtlasBuilder::build({rom.seed(0, "ZZZ", wrong), rom.seed(1, "AAA", wrong),
                                           rom.seed(2, "CCC", right(0x20), {"4A12785207"}),
                                           rom.seed(3, "ccc", right(0x30), {"4A12785208"}),
                                           rom.seed(4, "AAA", {{"target_boost", 0xFF63F0}})},
                                          6, "build");
  EXPECT_EQ(result.rounds, 2);
  // Sorted by id and then by key, not by seed: "ZZZ" was given first and comes last. The two "AAA"
  // lines for "target_boost" differ in the address found, FF6310 in ROM 1 and FF6340 in ROM 4.
  EXPECT_THAT(correctionLines(result.corrections),
              ElementsAre("AAA dam_ext FF7BF0 loaded 1 -> FF7C10 3 of 3",
                          "AAA fkl_ext FF85F0 loaded 0 -> FF8510 3 of 3",
                          "AAA target_boost FF63F0 loaded 0 -> FF6310 3 of 3",
                          "AAA target_boost FF63F0 loaded 0 -> FF6340 3 of 3",  // the later seed: kept in order
                          "ZZZ dam_ext FF7BF0 loaded 0 -> FF7C00 3 of 3",
                          "ZZZ fkl_ext FF85F0 loaded 0 -> FF8500 3 of 3",
                          "ZZZ target_boost FF63F0 loaded 0 -> FF6300 3 of 3"));
  // Entries are replaced whole and not merged. "AAA" ends in 40 throughout, the addresses of ROM
  // 4, and "CCC" has the addresses and the ECU id of the seed spelled "ccc".
  EXPECT_THAT(atlasLines(result.atlas),
              ElementsAre("AAA | | dam_ext=FF7C40 fkl_ext=FF8540 target_boost=FF6340 | dam_ext=3/3 fkl_ext=3/3 "
                          "target_boost=3/3",
                          "CCC | 4A12785208 | dam_ext=FF7C30 fkl_ext=FF8530 target_boost=FF6330 | dam_ext=3/3 "
                          "fkl_ext=3/3 target_boost=3/3",
                          "ZZZ | | dam_ext=FF7C00 fkl_ext=FF8500 target_boost=FF6300 | dam_ext=3/3 fkl_ext=3/3 "
                          "target_boost=3/3"));
  EXPECT_EQ(result.unseeded, 2);  // the last seed's "dam_ext" and "fkl_ext"
  // Every wrong address here was corrected, and a corrected address does not count as
  // uncorroborated.
  EXPECT_EQ(result.uncorroborated, 0);
}

}  // namespace
}  // namespace vantrel

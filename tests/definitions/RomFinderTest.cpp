/*
 * Checks how channel addresses known for one ROM image are found in another by comparing the code
 * around the instructions that load them. A SignaturePack made from a reference image goes to
 * RomFinder::find with a target image; matching sites vote for the address they load there, and
 * the findings become a profile. The SiteIndex tests look at the layer below, where an anchor
 * selects candidate windows and a digest confirms them. The images are synthetic, with routines
 * planted at chosen offsets, so every vote and load count can be worked out from the setup.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "ChannelText.h"
#include "TestChannel.h"
#include "definitions/CodeSites.h"
#include "definitions/RomFinder.h"
#include "definitions/SiteIndex.h"
#include "support/SyntheticRom.h"

namespace vantrel {
namespace {

using test::SyntheticRom;
using test::testChannel;
using RomFinder::Finding;
using RomFinder::Verdict;

/// One finding as a line: key, address, verdict, votes of total, loads, evidence, flags.
std::string findingText(const Finding& finding) {
  // The flags are added just when set, so an expected line that ends at the source also asserts
  // that the finding is neither confirmed nor enabled.
  return finding.channel.key + " " + finding.channel.address + " " + std::string(RomFinder::text(finding.verdict)) +
         " " + std::to_string(finding.votes) + "/" + std::to_string(finding.total) + " loads " +
         std::to_string(finding.loads) + " | " + finding.channel.evidence + " | " + finding.channel.source +
         (finding.channel.confirmed ? " confirmed" : "") + (finding.channel.enabled ? " enabled" : "");
}

// Keeps the order of the findings, so comparing the lines also checks that they follow the
// channels of the pack.
std::vector<std::string> findingTexts(const std::vector<Finding>& findings) {
  std::vector<std::string> lines;
  for (const auto& finding : findings) lines.push_back(findingText(finding));
  return lines;
}

// Source, evidence and flags differ from what a successful search writes. A changed value
// therefore shows that the finder set it, and an unchanged one that the template was kept.
ProfileChannel templateChannel(std::string key, std::string address) {
  ProfileChannel channel = testChannel(std::move(key), std::nullopt, std::move(address));
  channel.source = "romraider";
  channel.evidence = "from the reference's list";
  channel.units = "psi";
  channel.min = -15;
  channel.max = 30;
  channel.confirmed = false;
  channel.enabled = false;
  return channel;
}

/// A reference image and a target image of another calibration: the target holds the reference's
/// routines relocated (other offsets, pool distances and branch displacements) and loading the
/// target's own addresses.
class ReferenceAndTarget : public testing::Test {
 protected:
  // Sets up one channel for each outcome: clear agreement, too few sites, a split vote, no match
  // and an ambiguous site. The tests below rely on these exact counts.
  ReferenceAndTarget() {
    reference.calibrationID("REFCAL01");
    target.calibrationID("TGTCAL02");
    // boost: three sites that all load 0xFFFF9000 in the target, which loads it once more elsewhere.
    both(1, 0xFFFF8B40, 0xFFFF9000).both(2, 0xFFFF8B40, 0xFFFF9000).both(3, 0xFFFF8B40, 0xFFFF9000);
    // Not part of the reference, so it casts no vote, yet it raises boost's load count to 4 while
    // the votes stay at 3.
    inTarget(50, 0xFFFF9000);
    // fbk: two sites only.
    both(4, 0xFFFF6000, 0xFFFF6100).both(5, 0xFFFF6000, 0xFFFF6100);
    // split: two sites each for two addresses.
    both(6, 0xFFFF7000, 0xFFFF8B40).both(7, 0xFFFF7000, 0xFFFF8B40);
    // Makes the vote two against two. The tie goes to the lower address, 0xFFFF8A00.
    both(8, 0xFFFF7000, 0xFFFF8A00).both(9, 0xFFFF7000, 0xFFFF8A00);
    // missing: a routine the target lacks.
    inReference(10, 0xFFFF5000);
    // twice: site 11 matches two windows of the target and votes for neither.
    both(11, 0xFFFF4000, 0xFFFF4100).both(12, 0xFFFF4000, 0xFFFF4100).both(13, 0xFFFF4000, 0xFFFF4100);
    // Plants routine 11 a second time. Its site is then ambiguous and drops out, leaving 2 votes
    // of 2, while all four loads of the address are still counted.
    inTarget(11, 0xFFFF4100);
  }

  // Planting moves the offset upwards so that routines do not overlap, and returning the fixture
  // lets calls be chained.
  ReferenceAndTarget& inReference(std::uint32_t routine, std::uint32_t address) {
    reference.plant(referenceOffset, SyntheticRom::routine(routine), address);
    referenceOffset += 0x400;
    return *this;
  }
  // Works down from the top, so routines stand in the opposite order to the reference. The step
  // 0x602 is even but not a multiple of four, so sites alternate between two alignments, which
  // changes how far a load is from its literal.
  ReferenceAndTarget& inTarget(std::uint32_t routine, std::uint32_t address) {
    target.plant(targetOffset, SyntheticRom::routine(routine), address, 30, 7);
    targetOffset -= 0x602;
    return *this;
  }
  ReferenceAndTarget& both(std::uint32_t routine, std::uint32_t referenceAddress, std::uint32_t targetAddress) {
    return inReference(routine, referenceAddress).inTarget(routine, targetAddress);
  }

  // Addresses here are the low 24 bits in text form: FF8B40 stands for the 0xFFFF8B40 that the
  // code loads. The order of this list is the order of the findings.
  static std::vector<ProfileChannel> channels() {
    return {templateChannel("boost", "FF8B40"), templateChannel("fbk", "FF6000"), templateChannel("split", "FF7000"),
            templateChannel("missing", "FF5000"), templateChannel("twice", "FF4000")};
  }

  // Makes a new pack on each call, so a test can alter its copy without touching another.
  SignaturePack pack(std::string source = "bench") const {
    return SignaturePack::make(reference.image(), channels(), std::nullopt, std::move(source)).pack;
  }

  // Member initialisers run before the constructor's body, so both images and both offsets are
  // ready when planting begins. The differing second arguments give the two images different
  // contents.
  SyntheticRom reference{SyntheticRom::megabyte, 1};
  SyntheticRom target{SyntheticRom::megabyte, 2};
  std::size_t referenceOffset = 0x10000;
  std::size_t targetOffset = 0xF0000;
};

// Covers the five outcomes in one search. A channel without votes keeps its template's address,
// evidence and source, which is why "missing" still says romraider.
TEST_F(ReferenceAndTarget, FindsEachChannelAtTheTargetsAddress) {
  const auto findings = RomFinder::find({pack()}, target.image());
  EXPECT_THAT(
      findingTexts(findings),
      testing::ElementsAre(
          "boost FF9000 strong 3/3 loads 4 | 3 of 3 code sites agree (reference REFCAL01) | rom-finder "
          "confirmed enabled",
          "fbk FF6100 weak 2/2 loads 2 | 2 of 2 code sites agree (reference REFCAL01) | rom-finder",
          "split FF8A00 weak 2/4 loads 2 | 2 of 4 code sites agree (reference REFCAL01) | rom-finder",
          "missing FF5000 none 0/0 loads 0 | from the reference's list | romraider",
          "twice FF4100 weak 2/2 loads 4 | 2 of 2 code sites agree (reference REFCAL01) | rom-finder"));
}

// Compares the whole channel text, so name, expression, units and limits are shown to come through
// unchanged. For a channel that was not found, the template must come back identical.
TEST_F(ReferenceAndTarget, AFindingKeepsEverythingButWhereAndWhyFromItsTemplate) {
  const auto findings = RomFinder::find({pack()}, target.image());
  ASSERT_EQ(findings.size(), 5u);
  ProfileChannel expected = templateChannel("boost", "FF9000");
  expected.source = "rom-finder";
  expected.evidence = "3 of 3 code sites agree (reference REFCAL01)";
  expected.confirmed = true;
  expected.enabled = true;
  EXPECT_EQ(test::channelText(findings[0].channel), test::channelText(expected));
  EXPECT_EQ(findings[3].channel, templateChannel("missing", "FF5000"));
}

// Packs are read in order and the first to name a key supplies its name and other fields. The
// sites of later packs still count.
TEST_F(ReferenceAndTarget, TheFirstPackNamingAKeyGivesItsTemplateAndAlikeSitesCountOnce) {
  SignaturePack atlas = pack("atlas build");
  // Another calibration id makes the two references distinguishable in the evidence, although
  // their sites are the same.
  atlas.reference.calID = "ATLAS";
  atlas.channels.resize(1);  // boost only
  atlas.channels[0].channel.name = "Boost from the atlas";
  // The same three sites arrive from three packs, yet the total stays 3 and not 9, and ATLAS is
  // named once although its pack is given twice. Otherwise repeated packs could lift a weak
  // channel to strong.
  const auto findings = RomFinder::find({atlas, pack(), atlas}, target.image());
  ASSERT_EQ(findings.size(), 5u);
  EXPECT_EQ(findings[0].channel.name, "Boost from the atlas");
  EXPECT_EQ(findingText(findings[0]),
            "boost FF9000 strong 3/3 loads 4 | 3 of 3 code sites agree (reference ATLAS, REFCAL01) | rom-finder "
            "confirmed enabled");
  // The atlas pack was cut down to boost, so its id must not appear as a reference for fbk.
  EXPECT_EQ(findings[1].channel.evidence, "2 of 2 code sites agree (reference REFCAL01)");
}

// Searching the reference itself removes the target's complications. Split gets all four votes,
// since its four routines load one address here, and routine 11 stands just once. Missing is found
// but stays weak: one vote of one is below the minimum of three.
TEST_F(ReferenceAndTarget, TheReferenceFindsItsOwnAddresses) {
  const auto findings = RomFinder::find({pack()}, reference.image());
  EXPECT_THAT(findingTexts(findings),
              testing::ElementsAre(
                  "boost FF8B40 strong 3/3 loads 3 | 3 of 3 code sites agree (reference REFCAL01) | rom-finder "
                  "confirmed enabled",
                  "fbk FF6000 weak 2/2 loads 2 | 2 of 2 code sites agree (reference REFCAL01) | rom-finder",
                  "split FF7000 strong 4/4 loads 4 | 4 of 4 code sites agree (reference REFCAL01) | rom-finder "
                  "confirmed enabled",
                  "missing FF5000 weak 1/1 loads 1 | 1 of 1 code sites agree (reference REFCAL01) | rom-finder",
                  "twice FF4000 strong 3/3 loads 3 | 3 of 3 code sites agree (reference REFCAL01) | rom-finder "
                  "confirmed enabled"));
}

// Weak channels are kept but switched off, so a user can try them, while a channel with no votes
// is left out. The calibration id is the target's, not the one of the reference that supplied the
// sites.
TEST_F(ReferenceAndTarget, TheProfileTakesStrongChannelsOnAndWeakOnesOff) {
  // Kept in a variable because the search and the profile must use the same image.
  const RomImage image = target.image();
  const Profile profile = RomFinder::makeProfile(RomFinder::find({pack()}, image), image);
  EXPECT_EQ(profile.schema, 1);
  EXPECT_EQ(profile.ecuID, "");
  EXPECT_EQ(profile.calID, "TGTCAL02");
  EXPECT_EQ(profile.cvn, std::nullopt);
  EXPECT_EQ(profile.romKind, std::nullopt);
  EXPECT_EQ(profile.platform, std::nullopt);
  EXPECT_EQ(profile.flex, std::nullopt);
  std::vector<std::string> channels;
  for (const auto& channel : profile.channels) {
    channels.push_back(channel.key + " " + channel.address + (channel.confirmed ? " confirmed" : "") +
                       (channel.enabled ? " enabled" : ""));
  }
  EXPECT_THAT(channels, testing::ElementsAre("boost FF9000 confirmed enabled", "fbk FF6100", "split FF8A00",
                                             "twice FF4100"));
}

// None of the planted routines is in this image, so every finding must equal its template with
// zero votes and zero loads. Such findings give a valid profile with no channels.
TEST_F(ReferenceAndTarget, NothingMatchesInAnotherProgram) {
  const SyntheticRom unrelated(SyntheticRom::megabyte, 3);
  const RomImage image = unrelated.image();
  const auto findings = RomFinder::find({pack()}, image);
  ASSERT_EQ(findings.size(), 5u);
  for (std::size_t index = 0; index < findings.size(); ++index) {
    EXPECT_EQ(findings[index], (Finding{channels()[index], 0, 0, Verdict::none, 0}));
  }
  const Profile profile = RomFinder::makeProfile(findings, image);
  EXPECT_TRUE(profile.channels.empty());
  EXPECT_EQ(profile.calID, std::nullopt);  // the image has no calibration id
}

// Findings come from the channels the packs name, so an empty pack gives the same result as having
// no packs.
TEST_F(ReferenceAndTarget, NoPacksGiveNoFindings) {
  EXPECT_TRUE(RomFinder::find({}, target.image()).empty());
  EXPECT_TRUE(RomFinder::find({SignaturePack{}}, target.image()).empty());
}

TEST(RomFinder, StrongNeedsThreeVotesAndNineTenths) {
  const std::vector<std::tuple<int, int, bool>> cases = {{3, 3, true},  {27, 30, true}, {9, 10, true},
                                                          {90, 100, true}, {2, 2, false}, {8, 9, false},
                                                          {26, 30, false}, {3, 4, false}, {0, 0, false}};
  for (const auto& [votes, total, strong] : cases) {
    EXPECT_EQ(RomFinder::isStrong(votes, total), strong) << votes << " of " << total;
  }
}

// The map goes from the offset of a site to the address it loads. Without votes there is no
// winner. In the last check the higher address wins with 2 of 3, so the lower address matters just
// in a tie.
TEST(RomFinder, TheMostVotedAddressWinsAndTheLowerOneBreaksATie) {
  EXPECT_EQ(RomFinder::tally({}), std::nullopt);
  EXPECT_EQ(RomFinder::tally({{0x100, 0xFFFF8B40}, {0x200, 0xFFFF8B40}, {0x300, 0xFFFF8A00}, {0x400, 0xFFFF8A00}}),
            (RomFinder::Tally{0xFFFF8A00, 2, 4}));
  EXPECT_EQ(RomFinder::tally({{0x100, 0xFFFF8A00}, {0x200, 0xFFFF8B40}, {0x300, 0xFFFF8B40}}),
            (RomFinder::Tally{0xFFFF8B40, 2, 3}));
}

// The 24-bit form used in profiles and the 32-bit form used in code count as the same address. The
// match is exact, so an address four bytes further on has no loads.
TEST(RomFinder, LoadsCountTheInstructionsThatLoadAnAddress) {
  SyntheticRom rom(SyntheticRom::halfMegabyte);
  rom.plant(0x1000, SyntheticRom::routine(1), 0xFFFF8B40).plant(0x2000, SyntheticRom::routine(2), 0xFFFF8B40);
  const RomImage image = rom.image();
  EXPECT_EQ(RomFinder::loads(0xFF8B40, image), 2);
  EXPECT_EQ(RomFinder::loads(0xFFFF8B40, image), 2);
  EXPECT_EQ(RomFinder::loads(0xFF8B44, image), 0);
}

TEST(RomFinder, VerdictTexts) {
  EXPECT_EQ(RomFinder::text(Verdict::strong), "strong");
  EXPECT_EQ(RomFinder::text(Verdict::weak), "weak");
  EXPECT_EQ(RomFinder::text(Verdict::none), "none");
}

// Under one anchor an entry is identified by key and digest together. Adding the same pair from
// source 2 extends the list to 0 and 2 without making a second entry, and entries stay in the
// order they were first added.
TEST(SiteIndex, AlikeSitesShareAnEntryAndRememberTheirSources) {
  SiteIndex index;
  index.add("boost", 7, "aa", 0);
  index.add("boost", 7, "aa", 2);
  index.add("fbk", 7, "aa", 1);
  index.add("boost", 7, "bb", 1);
  index.add("boost", 8, "aa", 1);
  EXPECT_EQ(index.byAnchor.at(7), (std::vector<SiteIndex::Entry>{
                                      {"boost", "aa", {0, 2}}, {"fbk", "aa", {1}}, {"boost", "bb", {1}}}));
  EXPECT_EQ(index.byAnchor.at(8), (std::vector<SiteIndex::Entry>{{"boost", "aa", {1}}}));
}

/// An image with one routine's load planted at `offset`, and the index entry of its site.
struct OneSite {
  // Masking comes after planting because the window, anchor and digest are all read from the
  // masked copy. Code that changes the image later has to mask it again.
  explicit OneSite(std::uint32_t address = 0xFFFF8B40, std::vector<std::uint8_t> code = SyntheticRom::routine(1)) {
    rom.plant(offset, code, address);
    masked = CodeSites::mask(rom.bytes());
  }
  // A site is 40 bytes with the load in the middle: 20 bytes come before it, so the load begins at
  // byte 20 of the window.
  std::span<const std::uint8_t> window() const { return std::span(masked).subspan(offset - 20, 40); }
  std::uint32_t anchor() const { return CodeSites::anchor(window()); }
  std::string digest() const { return CodeSites::digest(window()); }
  // The image goes in twice: the masked bytes are for matching, and the original bytes are needed
  // to read the address, which a masked load may no longer give.
  std::map<std::string, SiteIndex::Votes> build(const SiteIndex& index, int source = 0, bool all = true) const {
    return index.build(rom.bytes(), masked, source, all);
  }

  static constexpr std::size_t offset = 0x3000;
  SyntheticRom rom{SyntheticRom::halfMegabyte};
  std::vector<std::uint8_t> masked;
};

// The index holds no addresses, so the voted address can come just from the image being searched.
// That is what lets a reference's site find a different address elsewhere.
TEST(SiteIndex, AMatchedSiteVotesWithTheAddressItsCentreLoads) {
  const OneSite image;
  SiteIndex index;
  index.add("boost", image.anchor(), image.digest(), 0);
  using Result = std::map<std::string, SiteIndex::Votes>;
  EXPECT_EQ(image.build(index), (Result{{"boost", {{OneSite::offset, 0xFFFF8B40}}}}));
  EXPECT_EQ(image.build(SiteIndex{}), Result{});
  // Two keys with the very same site both vote.
  index.add("boost copy", image.anchor(), image.digest(), 1);
  EXPECT_EQ(image.build(index),
            (Result{{"boost", {{OneSite::offset, 0xFFFF8B40}}}, {"boost copy", {{OneSite::offset, 0xFFFF8B40}}}}));
}

// With the last argument false, an entry counts if some source other than the image's own holds
// it. This keeps a calibration from confirming itself.
TEST(SiteIndex, ACalibrationDoesNotVoteWithSitesOnlyItHas) {
  const OneSite image;
  using Result = std::map<std::string, SiteIndex::Votes>;
  SiteIndex own;
  own.add("boost", image.anchor(), image.digest(), 4);
  EXPECT_EQ(image.build(own, 4, false), Result{});
  EXPECT_EQ(image.build(own, 3, false).size(), 1u);
  EXPECT_EQ(image.build(own, 4, true).size(), 1u);
  // The same site from source 5 joins the existing entry, whose sources are now 4 and 5, so image
  // 4 may vote with it.
  own.add("boost", image.anchor(), image.digest(), 5);
  EXPECT_EQ(image.build(own, 4, false).size(), 1u);
}

// A matching anchor and digest are not enough: the centre must also load a literal that lies
// inside the image and is a RAM address. Each part below fails one of these conditions while the
// site itself matches.
TEST(SiteIndex, OnlyLoadsOfRamAddressesVote) {
  using Result = std::map<std::string, SiteIndex::Votes>;
  // The literal lacks the leading FF byte. In code the full 32-bit form is required, although
  // RomFinder::loads accepts the short form as its argument.
  const OneSite notRam(0x00FF8B40);
  SiteIndex index;
  index.add("boost", notRam.anchor(), notRam.digest(), 0);
  EXPECT_EQ(notRam.build(index), Result{});

  // A site whose centre is no load at all (such sites come from elsewhere than this image's loads).
  auto code = SyntheticRom::routine(1);
  OneSite noLoad;
  // Bytes 20 and 21 are the centre of the window. 0x6013 copies one register to another, so there
  // is no literal to read.
  code[20] = 0x60;
  code[21] = 0x13;
  noLoad.rom.put(OneSite::offset - 20, code);
  // Needed after the overwrite. The anchor and digest would otherwise still describe the old load,
  // and the test would no longer index the changed site.
  noLoad.masked = CodeSites::mask(noLoad.rom.bytes());
  SiteIndex other;
  other.add("boost", noLoad.anchor(), noLoad.digest(), 0);
  EXPECT_EQ(noLoad.build(other), Result{});

  // A load whose literal would lie past the image's end.
  SyntheticRom nearEnd(SyntheticRom::halfMegabyte);
  std::vector<std::uint8_t> last = SyntheticRom::routine(1);
  // The displacement 0xFF puts the literal 4 + 255 * 4 = 1024 bytes after the load, which has just
  // 20 bytes left before the end of the image.
  last[21] = 0xFF;
  const std::size_t at = SyntheticRom::halfMegabyte - 20;
  // The 40-byte window ends exactly at the image's end, so the window is complete and it is the
  // literal alone that falls outside.
  nearEnd.put(at - 20, last);
  const auto masked = CodeSites::mask(nearEnd.bytes());
  const auto window = std::span(masked).subspan(at - 20, 40);
  SiteIndex late;
  late.add("boost", CodeSites::anchor(window), CodeSites::digest(window), 0);
  EXPECT_EQ(late.build(nearEnd.bytes(), masked, 0, true), Result{});
}

// The number of windows examined for one anchor is limited, which bounds the work on common code.
// The test places decoys with the same anchor before the real site and finds the limit from both
// sides.
TEST(SiteIndex, OnlyTheEarliestWindowsOfAnAnchorAreExamined) {
  // Windows that differ only in their last byte share the anchor almost always, yet not the digest.
  auto code = SyntheticRom::routine(1);
  code[38] = 0x60;  // MOV.B @Rm,Rn: masking keeps its low byte
  code[39] = 0x10;
  const auto variant = [&](std::uint8_t last) {
    auto changed = code;
    changed[39] = last;
    return changed;
  };
  // Checks the assumption behind the test for every variant used below. If an anchor differed, its
  // decoy would not take up a place and the counts would mean nothing.
  for (std::uint8_t last = 0x11; last <= 0x14; ++last) {
    ASSERT_EQ(CodeSites::anchor(CodeSites::mask(code)), CodeSites::anchor(CodeSites::mask(variant(last))));
  }
  // With three decoys the real site is the fourth window and is found. With four it is the fifth
  // and is never examined, so the limit is four.
  for (const int decoys : {3, 4}) {
    SyntheticRom rom(SyntheticRom::halfMegabyte);
    for (int decoy = 0; decoy < decoys; ++decoy) {
      // Decoys lie below 0x8000, so they come first in the image. Their last byte differs, so
      // their digests do not match and they cast no vote.
      rom.plant(0x1000 + 0x100 * decoy, variant(static_cast<std::uint8_t>(0x11 + decoy)), 0xFFFF0000);
    }
    rom.plant(0x8000, code, 0xFFFF8B40);
    const auto masked = CodeSites::mask(rom.bytes());
    const auto window = std::span(masked).subspan(0x8000 - 20, 40);
    SiteIndex index;
    index.add("boost", CodeSites::anchor(window), CodeSites::digest(window), 0);
    EXPECT_EQ(index.build(rom.bytes(), masked, 0, true).size(), decoys == 3 ? 1u : 0u) << decoys << " decoys";
  }
}

}  // namespace
}  // namespace vantrel
